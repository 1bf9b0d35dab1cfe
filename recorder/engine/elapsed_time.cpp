/*
 * Formats a recording span as whole seconds within one day.
 */
#include "recorder/engine/elapsed_time.h"

namespace {
std::string TwoDigits(int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); }
}  // namespace

std::string ElapsedTimeText(int64_t elapsed100ns) {
  constexpr int64_t kSecond = 10000000;
  constexpr int64_t kDay = 24 * 3600;
  // For example, 372,300,000,000 units are 37,230 s, shown as 10:20:30.
  const int64_t seconds = elapsed100ns > 0 ? (elapsed100ns / kSecond) % kDay : 0;
  return TwoDigits(seconds / 3600) + ":" + TwoDigits(seconds / 60 % 60) + ":" +
         TwoDigits(seconds % 60);
}
