// Most-significant-bit-first bit writing and reading for MPEG syntax (pure core).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mpeg {

// Appends bits to a byte vector, most significant bit first. Bits collect in a 64-bit
// accumulator and go out four bytes at a time into room the vector is grown by in chunks, so
// Put costs a few instructions. The vector holds exactly the bytes written whenever the writer
// is aligned (after AlignZero, StartCode, Aligned() true) and once it is destroyed: read or
// change the vector only then.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>* out) : out_(out) {}
  ~BitWriter() { Settle(); }
  BitWriter(const BitWriter&) = delete;
  BitWriter& operator=(const BitWriter&) = delete;

  // Writes the low n bits of value (n from 0 to 32).
  void Put(uint32_t value, int n) {
    acc_ = (acc_ << n) | (value & Mask(n));
    count_ += n;
    if (count_ >= 32) {
      count_ -= 32;
      const uint32_t word = static_cast<uint32_t>(acc_ >> count_);
      if (!grown_ || pos_ + 4 > out_->size()) Grow();
      uint8_t* p = out_->data() + pos_;
      p[0] = static_cast<uint8_t>(word >> 24);
      p[1] = static_cast<uint8_t>(word >> 16);
      p[2] = static_cast<uint8_t>(word >> 8);
      p[3] = static_cast<uint8_t>(word);
      pos_ += 4;
    }
  }
  void PutBit(bool bit) { Put(bit ? 1u : 0u, 1); }
  // A start code: byte-aligns with zero bits, then writes 00 00 01 code.
  void StartCode(uint8_t code) {
    AlignZero();
    const uint8_t bytes[4] = {0, 0, 1, code};
    out_->insert(out_->end(), bytes, bytes + 4);
  }
  // Pads with zero bits up to the next byte boundary; the vector then holds every bit.
  void AlignZero() {
    if (count_ & 7) Put(0, 8 - (count_ & 7));
    Settle();
  }
  // True on a byte boundary, where the vector then holds every bit.
  bool Aligned() {
    if (count_ & 7) return false;
    Settle();
    return true;
  }
  // Bits written through this writer and still pending, counted from the vector's start.
  uint64_t BitPosition() const {
    return static_cast<uint64_t>(grown_ ? pos_ : out_->size()) * 8 + count_;
  }

 private:
  static constexpr size_t kChunk = 256;
  static uint32_t Mask(int n) { return n >= 32 ? 0xFFFFFFFFu : ((1u << n) - 1u); }
  // Room for more words after the bytes written (the vector's own end when none is held).
  void Grow() {
    if (!grown_) pos_ = out_->size();
    out_->resize(pos_ + kChunk);
    grown_ = true;
  }
  // Gives the room back and moves the accumulator's whole bytes into the vector.
  void Settle() {
    if (grown_) out_->resize(pos_);
    grown_ = false;
    while (count_ >= 8) {
      count_ -= 8;
      out_->push_back(static_cast<uint8_t>(acc_ >> count_));
    }
  }
  std::vector<uint8_t>* out_;
  bool grown_ = false;  // the vector runs past the bytes written, to pos_ + room
  size_t pos_ = 0;      // while grown_: the bytes written
  uint64_t acc_ = 0;
  int count_ = 0;       // bits in acc_ not yet in the vector (below 32 between calls)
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
