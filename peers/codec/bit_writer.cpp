/*
 * Reads bits most significant first: Peek builds n bits one at a time and gives 0 for bits past
 * the end, and Get then advances past them, even beyond the data.
 */
#include "peers/codec/bit_writer.h"

namespace mpeg {

uint32_t BitReader::Peek(int n) const {
  uint32_t value = 0;
  size_t pos = pos_;
  for (int i = 0; i < n; ++i, ++pos) {
    uint32_t bit = 0;
    if (pos < size_ * 8) bit = (data_[pos >> 3] >> (7 - (pos & 7))) & 1u;
    value = (value << 1) | bit;
  }
  return value;
}

uint32_t BitReader::Get(int n) {
  uint32_t value = Peek(n);
  pos_ += static_cast<size_t>(n);
  return value;
}

}  // namespace mpeg
