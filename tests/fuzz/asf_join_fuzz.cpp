// Any bytes as an ASF segment: clipweld's reader never reads outside the file or its packets,
// and joining the segment with itself either fails cleanly or gives a file the reader takes,
// with every object of both.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "peers/clipweld/asf_join.h"

namespace {

class Memory : public clipweld::ByteSource, public clipweld::ByteSink {
 public:
  Memory(const uint8_t* data, size_t size) : bytes(data, data + size) {}
  uint64_t Size() const override { return bytes.size(); }
  bool Read(uint64_t offset, void* data, size_t size) override {
    if (offset > bytes.size() || size > bytes.size() - offset) return false;
    if (size) std::memcpy(data, bytes.data() + offset, size);
    return true;
  }
  bool Write(const void* data, size_t size) override {
    if (at + size > bytes.size()) bytes.resize(at + size);
    if (size) std::memcpy(bytes.data() + at, data, size);
    at += size;
    return true;
  }
  bool Seek(uint64_t offset) override {
    at = offset;
    return offset <= bytes.size();
  }
  std::vector<uint8_t> bytes;
  size_t at = 0;
};

}  // namespace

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
