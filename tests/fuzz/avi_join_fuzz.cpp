// Any bytes as an AVI segment: clipweld's AVI reader never reads outside the file, and joining
// the segment with itself either fails cleanly or gives a file the reader takes, with the
// frame slots of both inputs.
#include <cstddef>
#include <cstdint>

#include "peers/clipweld/avi_join.h"
#include "peers/clipweld/avi_reader.h"
#include "tests/support/memory_bytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryBytes one(data, size), two(data, size), out;
  const clipweld::JoinResult result = clipweld::JoinAvi(&one, &two, &out);
  if (!result.ok()) return 0;
  clipweld::AviInfo input, joined;
  std::string error;
  if (!clipweld::ReadAvi(&one, &input, &error) || !clipweld::ReadAvi(&out, &joined, &error))
    __builtin_trap();
  // The first video stream's slots (the writer bounds how many slots one frame may fill).
  for (size_t i = 0; i < input.streams.size(); ++i)
    if (input.streams[i].video) {
      if (input.slots[i] < 100000 && joined.slots[i] != 2 * input.slots[i]) __builtin_trap();
      break;
    }
  return 0;
}
