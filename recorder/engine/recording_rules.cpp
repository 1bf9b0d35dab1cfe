/*
 * Plain checks on numbers with no state: an atoi-like field reader, the size and time limits of
 * the recording watch, and two tests that a joined file keeps both inputs, one by bytes and one by
 * duration.
 */
#include "recorder/engine/recording_rules.h"

#include <algorithm>
#include <limits>

#include "recorder/engine/recording_texts.h"

int32_t ParseFieldInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  // Digits stop adding once value reaches 2^31, so the int64 never overflows; 2^31 is kept so that
  // a minus sign gives the int32 minimum. Example: "-3000000000" returns -2147483648, and
  // "3000000000" returns 2147483647.
  constexpr int64_t kCap = int64_t(std::numeric_limits<int32_t>::max()) + 1;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    if (value < kCap) value = value * 10 + (text[i] - '0');
  if (value > kCap) value = kCap;
  if (negative) return int32_t(-value);
  return value >= kCap ? std::numeric_limits<int32_t>::max() : int32_t(value);
}

uint64_t RecordedSize(int32_t protocol, uint64_t currentFileBytes, uint64_t earlierSegmentBytes) {
  return IsWindowsMediaProtocol(protocol) ? currentFileBytes + earlierSegmentBytes
                                          : currentFileBytes;
}

bool SizeLimitReached(uint64_t byteLimit, uint64_t recordedBytes) {
  return byteLimit != 0 && recordedBytes >= byteLimit;
}

bool TimeLimitReached(int32_t maxFileTimeSeconds, int64_t now, int64_t segmentStart) {
  return maxFileTimeSeconds > 0 && now >= segmentStart + int64_t(maxFileTimeSeconds) * 10000000;
}

bool MergeHoldsBoth(uint64_t input1Bytes, uint64_t input2Bytes, uint64_t outputBytes) {
  if (outputBytes == 0) return false;
  const uint64_t both = input1Bytes + input2Bytes;
  // A join saves an input's header and index; never as much as half the smaller input, or a
  // dropped short segment (compressed, a still screen's second can be 30 KB) would pass.
  const uint64_t allowance = std::min<uint64_t>(65536 + both / 1024, std::min(input1Bytes, input2Bytes) / 2);
  return outputBytes >= input1Bytes && outputBytes >= input2Bytes &&
         outputBytes + allowance >= both;
}

bool MergeSpansBoth(int64_t input1Duration, int64_t input2Duration, int64_t outputDuration) {
  if (input1Duration < 0 || input2Duration < 0 || outputDuration < 0) return false;
  // The second input's half is rounded down before it is subtracted, so the share required rounds
  // up. Example: 3 units of second input require the output to exceed the first by at least 3 - 1
  // = 2.
  return outputDuration >= input1Duration && outputDuration - input1Duration >= input2Duration - input2Duration / 2;
}
