// A file in memory for the pure core's readers and writers: a clipweld ByteSource that is also
// a ByteSink, with an optional write failure at a given offset.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "peers/clipweld/asf_reader.h"
#include "peers/common/byte_sink.h"

class MemoryBytes : public clipweld::ByteSource, public peers::ByteSink {
 public:
  MemoryBytes() = default;
  explicit MemoryBytes(std::vector<uint8_t> b) : bytes(std::move(b)) {}
  MemoryBytes(const uint8_t* data, size_t size) : bytes(data, data + size) {}

  uint64_t Size() const override { return bytes.size(); }
  bool Read(uint64_t offset, void* data, size_t size) override {
    if (offset > bytes.size() || size > bytes.size() - offset) return false;
    if (size) std::memcpy(data, bytes.data() + offset, size);
    return true;
  }
  bool Write(const void* data, size_t size) override {
    if (failAt >= 0 && int64_t(at + size) > failAt) return false;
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
  int64_t failAt = -1;  // writes that would reach past this offset fail
};
