// How long a repeated step takes (a grab, a delivery downstream): count, mean and longest, for
// the figures a filter reports when it stops. Written by one thread, read by any.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>

namespace dsb {

// Microseconds on the performance counter.
inline int64_t NowMicroseconds() {
  LARGE_INTEGER counter, frequency;
  QueryPerformanceCounter(&counter);
  QueryPerformanceFrequency(&frequency);
  return (counter.QuadPart / frequency.QuadPart) * 1000000 +
         (counter.QuadPart % frequency.QuadPart) * 1000000 / frequency.QuadPart;
}

class DurationFigure {
 public:
  void Add(int64_t microseconds) {
    count_.store(count_.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    total_.store(total_.load(std::memory_order_relaxed) + microseconds, std::memory_order_relaxed);
    if (microseconds > longest_.load(std::memory_order_relaxed))
      longest_.store(microseconds, std::memory_order_relaxed);
  }
  void Reset() {
    count_ = 0;
    total_ = 0;
    longest_ = 0;
  }
  int64_t Count() const { return count_; }
  double MeanMs() const { return count_ ? total_ / 1000.0 / count_ : 0.0; }
  double LongestMs() const { return longest_ / 1000.0; }

 private:
  std::atomic<int64_t> count_{0}, total_{0}, longest_{0};
};

}  // namespace dsb
