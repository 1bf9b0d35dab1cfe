// A bounded queue with its own thread that hands samples, new segments and end of stream to an
// output pin's peer in order. Producers never wait on the downstream filter: a full queue
// refuses the sample (the producer counts it as dropped) unless the producer asks to wait.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

#include "peers/dshow_base/dshow.h"
#include "peers/dshow_base/duration_figure.h"

namespace dsb {

class OutputPin;

class DeliveryQueue {
 public:
  DeliveryQueue(OutputPin* pin, size_t capacity);
  ~DeliveryQueue();
  DeliveryQueue(const DeliveryQueue&) = delete;
  DeliveryQueue& operator=(const DeliveryQueue&) = delete;

  HRESULT Start();
  // The delivering thread's priority (THREAD_PRIORITY_*), applied when it starts.
  void SetThreadPriority(int priority) { priority_ = priority; }
  // Discards what is queued and ends the thread.
  void Stop();

  // While not accepting, Push and PushWait refuse samples (Start accepts again).
  void SetAccepting(bool accepting);
  // Queues the sample with a reference of its own. False when the queue is full, stopped or
  // not accepting.
  bool Push(IMediaSample* sample);
  // Waits for room; false when the queue is stopped or flushed meanwhile.
  bool PushWait(IMediaSample* sample);
  // Queued behind the samples already waiting.
  void PushEndOfStream();
  void PushNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);
  // Discards what is queued and passes BeginFlush/EndFlush downstream.
  void Flush();
  // Waits up to timeout_ms for everything queued to be delivered, then discards the rest;
  // returns with no delivery in progress. Returns the number of samples discarded.
  size_t Drain(DWORD timeout_ms);

  // Figures, safe from any thread.
  uint64_t Delivered() const { return delivered_; }
  uint64_t Refused() const { return refused_; }    // Receive returned an error or S_FALSE
  HRESULT LastError() const { return last_error_; }
  size_t Pending();
  // How long the peer took to receive each sample, and the most samples ever waiting.
  const DurationFigure& ReceiveTime() const { return receive_time_; }
  size_t MostPending() const { return most_pending_; }

 private:
  struct Item {
    enum Kind { kSample, kEndOfStream, kNewSegment } kind;
    IMediaSample* sample;
    REFERENCE_TIME start, stop;
    double rate;
  };
  void Run();
  void Enqueue(const Item& item, std::unique_lock<std::mutex>& lock);
  void ClearLocked();

  OutputPin* pin_;
  size_t capacity_;
  int priority_ = THREAD_PRIORITY_NORMAL;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Item> items_;
  bool running_ = false;
  bool accepting_ = true;
  bool busy_ = false;          // the thread is delivering an item
  unsigned flush_epoch_ = 0;   // bumped by Flush so that waiting producers give up
  std::thread thread_;
  std::atomic<uint64_t> delivered_{0};
  std::atomic<uint64_t> refused_{0};
  std::atomic<HRESULT> last_error_{S_OK};
  DurationFigure receive_time_;
  std::atomic<size_t> most_pending_{0};
};

}  // namespace dsb
