// The checks of a recording's start and of its once-a-second watch.
#pragma once
#include <cstdint>
#include <string_view>

// A settings-window field read as a decimal integer the way the C library's atoi reads it
// (leading blanks, a sign, digits up to the first other character); 0 when there is no number.
// Values beyond the 32-bit range are held at its ends.
int32_t ParseFieldInteger(std::string_view text);

constexpr int32_t kMinFrameRate = 5;
constexpr int32_t kMaxFrameRate = 30;
inline bool FrameRateAccepted(int32_t fps) { return fps >= kMinFrameRate && fps <= kMaxFrameRate; }

// The recording's size: the current file, plus the earlier segments for the Windows Media
// formats (their segments are kept apart until the join).
uint64_t RecordedSize(int32_t protocol, uint64_t currentFileBytes, uint64_t earlierSegmentBytes);
// byteLimit 0 means no limit.
bool SizeLimitReached(uint64_t byteLimit, uint64_t recordedBytes);
// Times in 100-ns units; maxFileTime in seconds, 0 or less means no limit.
bool TimeLimitReached(int32_t maxFileTimeSeconds, int64_t now, int64_t segmentStart);

// Whether clipweld's output can hold both inputs: joining copies their media, so the output is
// about as large as both together. What a container keeps once per file (its header and index)
// may be dropped: an allowance of 64 KB and a thousandth of the inputs. An output that misses a
// segment of any length that matters is refused.
bool MergeHoldsBoth(uint64_t input1Bytes, uint64_t input2Bytes, uint64_t outputBytes);
// The same judged by how long the files play (100-ns units, -1 unknown): a join packs the media
// anew, and a short segment of a still screen can fit into what the first input's packets left
// empty, so that the output is hardly larger than the first input. Refused when a duration is
// unknown or the output misses half the second input or more.
bool MergeSpansBoth(int64_t input1Duration, int64_t input2Duration, int64_t outputDuration);
