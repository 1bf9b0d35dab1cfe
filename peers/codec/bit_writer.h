// Most-significant-bit-first bit writing and reading for MPEG syntax (pure core).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mpeg {

// Appends bits to a byte vector, most significant bit first. Bits collect in a 64-bit
// accumulator and go out a byte at a time, so Put costs a few instructions.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>* out) : out_(out) {}

  // Writes the low n bits of value (n from 0 to 32).
  void Put(uint32_t value, int n) {
    if (n == 0) return;
    acc_ = (acc_ << n) | (value & Mask(n));
    count_ += n;
    while (count_ >= 8) {
      count_ -= 8;
      out_->push_back(static_cast<uint8_t>(acc_ >> count_));
    }
  }
  void PutBit(bool bit) { Put(bit ? 1u : 0u, 1); }
  // A start code: byte-aligns with zero bits, then writes 00 00 01 code.
  void StartCode(uint8_t code) {
    AlignZero();
    out_->push_back(0);
    out_->push_back(0);
    out_->push_back(1);
    out_->push_back(code);
  }
  // Pads with zero bits up to the next byte boundary.
  void AlignZero() {
    if (count_ > 0) Put(0, 8 - count_);
  }
  bool Aligned() const { return count_ == 0; }
  // Bits written through this writer and still pending, counted from the vector's start.
  uint64_t BitPosition() const { return static_cast<uint64_t>(out_->size()) * 8 + count_; }

 private:
  static uint32_t Mask(int n) { return n >= 32 ? 0xFFFFFFFFu : ((1u << n) - 1u); }
  std::vector<uint8_t>* out_;
  uint64_t acc_ = 0;
  int count_ = 0;  // bits in acc_ not yet written (below 8 between calls)
};

// Reads bits most significant first; past the end it reads zeros and reports Overrun().
class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  uint32_t Get(int n);
  bool GetBit() { return Get(1) != 0; }
  // Looks at the next n bits (up to 32) without consuming them.
  uint32_t Peek(int n) const;
  void Skip(int n) { pos_ += static_cast<size_t>(n); }
  void AlignByte() { pos_ = (pos_ + 7) & ~static_cast<size_t>(7); }
  size_t BitPosition() const { return pos_; }
  bool Overrun() const { return pos_ > size_ * 8; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace mpeg
