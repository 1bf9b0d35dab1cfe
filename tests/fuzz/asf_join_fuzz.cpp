// Any bytes as an ASF segment: clipweld's reader never reads outside the file or its packets,
// and joining the segment with itself either fails cleanly or gives a file the reader takes,
// with every object of both.
#include <cstddef>
#include <cstdint>

#include "peers/clipweld/asf_join.h"
#include "tests/support/memory_bytes.h"

using Memory = MemoryBytes;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Memory one(data, size), two(data, size), out(nullptr, 0);
  const clipweld::JoinResult result = clipweld::JoinAsf(&one, &two, &out);
  if (!result.ok()) return 0;
  Memory joined(out.bytes.data(), out.bytes.size());
  clipweld::AsfReader reader(&joined);
  uint64_t objects = 0;
  if (!reader.Open() || !reader.ReadObjects([&](const clipweld::AsfObject&) { return ++objects, true; }))
    __builtin_trap();
  if (objects != result.objects[0] + result.objects[1]) __builtin_trap();
  return 0;
}
