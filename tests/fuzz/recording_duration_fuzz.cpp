// Any bytes as the start of a recording whose duration the recorder reads to check a segment
// join: the reader stays inside the bytes and gives -1 or a duration of zero or more.
#include <cstddef>
#include <cstdint>

#include "recorder/engine/recording_duration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kRecordingHeadBytes) size = kRecordingHeadBytes;
  const int64_t duration = RecordingDuration(data, size);
  if (duration < -1) __builtin_trap();
  return 0;
}
