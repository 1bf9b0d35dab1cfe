#include "peers/codec/rgb_convert.h"

#include <emmintrin.h>

#include <cstddef>
#include <cstring>

namespace {

// Whole-word loads and stores, four pixels at a time: a full-HD frame is converted every
// capture, so the per-byte loop would cost as much as the grab itself.
inline uint32_t Load(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void Store(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

void Row32To24(const uint8_t* s, uint8_t* d, int width) {
  int x = 0;
  // Four pixels a vector: each 64-bit half packs its two pixels into 6 bytes, the upper half's
  // then move down next to the lower's. The 16-byte store runs 4 bytes into the next group's
  // place (written over next), so the vector path stops while a whole group follows.
  const __m128i rgb = _mm_set1_epi64x(0xFFFFFF), rgb_high = _mm_set1_epi64x(0xFFFFFF000000);
  const __m128i low6 = _mm_set_epi32(0, 0, 0xFFFF, -1), next6 = _mm_set_epi32(0, 0xFFFFFFFF, 0xFFFF0000, 0);
  for (; x + 8 <= width; x += 4, s += 16, d += 12) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i packed = _mm_or_si128(_mm_and_si128(v, rgb), _mm_and_si128(_mm_srli_epi64(v, 8), rgb_high));
    const __m128i joined = _mm_or_si128(_mm_and_si128(packed, low6), _mm_and_si128(_mm_srli_si128(packed, 2), next6));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), joined);
  }
  for (; x + 4 <= width; x += 4, s += 16, d += 12) {
    const uint32_t a = Load(s), b = Load(s + 4), c = Load(s + 8), e = Load(s + 12);
    // Little-endian BGRX pixels packed into BGR BGR BGR BGR.
    Store(d, (a & 0xFFFFFFu) | b << 24);
    Store(d + 4, (b >> 8 & 0xFFFFu) | c << 16);
    Store(d + 8, (c >> 16 & 0xFFu) | e << 8);
  }
  for (; x < width; ++x, s += 4, d += 3) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
  }
}

void Row24To32(const uint8_t* s, uint8_t* d, int width) {
  int x = 0;
  for (; x + 4 <= width; x += 4, s += 12, d += 16) {
    const uint32_t a = Load(s), b = Load(s + 4), c = Load(s + 8);
    Store(d, a | 0xFF000000u);
    Store(d + 4, (a >> 24 | b << 8) | 0xFF000000u);
    Store(d + 8, (b >> 16 | c << 16) | 0xFF000000u);
    Store(d + 12, c >> 8 | 0xFF000000u);
  }
  for (; x < width; ++x, s += 3, d += 4) {
    d[0] = s[0];
    d[1] = s[1];
    d[2] = s[2];
    d[3] = 0xFF;
  }
}

void Row32To32(const uint8_t* s, uint8_t* d, int width) {
  int x = 0;
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  for (; x + 4 <= width; x += 4, s += 16, d += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(v, alpha));
  }
  for (; x < width; ++x, s += 4, d += 4) Store(d, Load(s) | 0xFF000000u);
}

}  // namespace

uint32_t RgbStride(int width, int bits) {
  return ((static_cast<uint32_t>(width) * static_cast<uint32_t>(bits) + 31) / 32) * 4;
}

bool ConvertRgb(const uint8_t* in, uint32_t in_bytes, int in_bits, uint8_t* out,
                uint32_t out_bytes, int out_bits, int width, int height, bool flip) {
  if (width <= 0 || height <= 0 || (in_bits != 24 && in_bits != 32) || (out_bits != 24 && out_bits != 32))
    return false;
  const uint32_t in_stride = RgbStride(width, in_bits), out_stride = RgbStride(width, out_bits);
  if (static_cast<uint64_t>(in_stride) * height > in_bytes ||
      static_cast<uint64_t>(out_stride) * height > out_bytes)
    return false;
  if (in_bits == 24 && out_bits == 24 && !flip) {
    std::memcpy(out, in, static_cast<size_t>(in_stride) * height);
    return true;
  }
  for (int y = 0; y < height; ++y) {
    const uint8_t* s = in + static_cast<size_t>(in_stride) * y;
    uint8_t* d = out + static_cast<size_t>(out_stride) * (flip ? height - 1 - y : y);
    if (in_bits == 24 && out_bits == 24) {
      std::memcpy(d, s, out_stride);
    } else if (out_bits == 32) {
      if (in_bits == 32)
        Row32To32(s, d, width);
      else
        Row24To32(s, d, width);
    } else {
      Row32To24(s, d, width);
      std::memset(d + static_cast<size_t>(width) * 3, 0, out_stride - static_cast<uint32_t>(width) * 3);
    }
  }
  return true;
}
