#include "peers/codec/yuv_picture.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "peers/codec/block_ops.h"
#include "peers/codec/rgb_convert.h"

namespace mpeg {

namespace {
// 2800 lines: slice start codes number at most 175 macroblock rows without the extension.
constexpr int kMaxWidth = 4096;
constexpr int kMaxHeight = 2800;

// Sums of pairs of neighbouring 32-bit lanes of a and b: (a0 + a1, a2 + a3, b0 + b1, b2 + b3).
inline __m128i PairSums(__m128i a, __m128i b) {
  const __m128 x = _mm_castsi128_ps(a), y = _mm_castsi128_ps(b);
  return _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(x, y, _MM_SHUFFLE(2, 0, 2, 0))),
                       _mm_castps_si128(_mm_shuffle_ps(x, y, _MM_SHUFFLE(3, 1, 3, 1))));
}

// Y of four 32-bit pixels (B, G, R, X): 66 R + 129 G + 25 B in pairs of 16-bit lanes.
inline __m128i Luma4(__m128i pixels) {
  const __m128i zero = _mm_setzero_si128(), k = _mm_setr_epi16(25, 129, 66, 0, 25, 129, 66, 0);
  const __m128i sum = PairSums(_mm_madd_epi16(_mm_unpacklo_epi8(pixels, zero), k),
                               _mm_madd_epi16(_mm_unpackhi_epi8(pixels, zero), k));
  return _mm_add_epi32(_mm_srai_epi32(_mm_add_epi32(sum, _mm_set1_epi32(128)), 8), _mm_set1_epi32(16));
}

// Cb and Cr of the two 2 x 2 squares under four pixels of two rows: (Cb0, Cb1, Cr0, Cr1).
inline __m128i Chroma2(__m128i top, __m128i bottom) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i left = _mm_add_epi16(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(bottom, zero));
  const __m128i right = _mm_add_epi16(_mm_unpackhi_epi8(top, zero), _mm_unpackhi_epi8(bottom, zero));
  // B, G, R, X sums of the first square, then of the second.
  const __m128i sums = _mm_add_epi16(_mm_unpacklo_epi64(left, right), _mm_unpackhi_epi64(left, right));
  const __m128i kb = _mm_setr_epi16(112, -74, -38, 0, 112, -74, -38, 0);
  const __m128i kr = _mm_setr_epi16(-18, -94, 112, 0, -18, -94, 112, 0);
  const __m128i c = PairSums(_mm_madd_epi16(sums, kb), _mm_madd_epi16(sums, kr));
  // Offset by 128 << 10 so the shifted value is never negative.
  return _mm_srai_epi32(_mm_add_epi32(c, _mm_set1_epi32((128 << 10) + 512)), 10);
}

// Four pixels at p of Bytes (3 or 4) each as 32-bit lanes (B, G, R, and a fourth byte that
// no coefficient reads). Reads 16 bytes.
template <int Bytes>
inline __m128i Load4(const uint8_t* p) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  if (Bytes == 4) return v;
  const __m128i first = _mm_unpacklo_epi32(v, _mm_srli_si128(v, 3));
  const __m128i second = _mm_unpacklo_epi32(_mm_srli_si128(v, 6), _mm_srli_si128(v, 9));
  return _mm_unpacklo_epi64(first, second);
}

// Sixteen pixels of two rows: their Y into y0 and y1, the eight Cb and Cr below them.
template <int Bytes>
inline void Convert16(const uint8_t* r0, const uint8_t* r1, uint8_t* y0, uint8_t* y1, uint8_t* cb, uint8_t* cr) {
  __m128i top[4], bottom[4];
  for (int i = 0; i < 4; ++i) {
    top[i] = Load4<Bytes>(r0 + 4 * Bytes * i);
    bottom[i] = Load4<Bytes>(r1 + 4 * Bytes * i);
  }
  auto luma16 = [](const __m128i* px) {
    return _mm_packus_epi16(_mm_packs_epi32(Luma4(px[0]), Luma4(px[1])),
                            _mm_packs_epi32(Luma4(px[2]), Luma4(px[3])));
  };
  _mm_storeu_si128(reinterpret_cast<__m128i*>(y0), luma16(top));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(y1), luma16(bottom));
  const __m128i c0 = Chroma2(top[0], bottom[0]), c1 = Chroma2(top[1], bottom[1]);
  const __m128i c2 = Chroma2(top[2], bottom[2]), c3 = Chroma2(top[3], bottom[3]);
  const __m128i b = _mm_packs_epi32(_mm_unpacklo_epi64(c0, c1), _mm_unpacklo_epi64(c2, c3));
  const __m128i r = _mm_packs_epi32(_mm_unpackhi_epi64(c0, c1), _mm_unpackhi_epi64(c2, c3));
  const __m128i bytes = _mm_packus_epi16(b, r);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(cb), bytes);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(cr), _mm_srli_si128(bytes, 8));
}

}  // namespace

bool YuvPicture::Allocate(int w, int h) {
  if (w <= 0 || h <= 0 || w > kMaxWidth || h > kMaxHeight) return false;
  width = w;
  height = h;
  mb_width = (w + 15) / 16;
  mb_height = (h + 15) / 16;
  luma_stride = mb_width * 16;
  chroma_stride = mb_width * 8;
  y.assign(static_cast<size_t>(luma_stride) * mb_height * 16, 0);
  cb.assign(static_cast<size_t>(chroma_stride) * mb_height * 8, 128);
  cr.assign(static_cast<size_t>(chroma_stride) * mb_height * 8, 128);
  return true;
}

namespace {

// Converts the picture's rows in pairs into planes of luma_w (>= w) and chroma_w columns,
// repeating the last column into the columns past the picture. Rows h (when h is odd) of the
// luma plane and (h + 1) / 2 - 1 of the chroma planes are the last ones written.
void ConvertRows(const uint8_t* rgb, int stride, int bpp, bool bottom_up, int w, int h, uint8_t* y_plane,
                 int luma_stride, int luma_w, uint8_t* cb_plane, uint8_t* cr_plane, int chroma_stride,
                 int chroma_w) {
  auto row_of = [&](int y) -> const uint8_t* {
    y = std::min(y, h - 1);
    return rgb + static_cast<std::ptrdiff_t>(bottom_up ? h - 1 - y : y) * stride;
  };
  // Whole groups of 16 pixels go through the vector path, which reads 16 bytes at a time (so
  // a 24-bit row keeps its last two pixels out of it); the rest, and the last column's repeat,
  // pixel by pixel.
  const int vector_w = bpp == 4 ? w & ~15 : std::max(0, w - 2) & ~15;
  for (int y = 0; y < h; y += 2) {
    const uint8_t* r0 = row_of(y);
    const uint8_t* r1 = row_of(y + 1);
    uint8_t* y0 = y_plane + static_cast<size_t>(y) * luma_stride;
    uint8_t* y1 = y0 + luma_stride;  // row y + 1 exists: the caller's planes hold even rows
    uint8_t* cb = cb_plane + static_cast<size_t>(y / 2) * chroma_stride;
    uint8_t* cr = cr_plane + static_cast<size_t>(y / 2) * chroma_stride;
    for (int x = 0; x < vector_w; x += 16) {
      if (bpp == 4)
        Convert16<4>(r0 + x * 4, r1 + x * 4, y0 + x, y1 + x, cb + x / 2, cr + x / 2);
      else
        Convert16<3>(r0 + x * 3, r1 + x * 3, y0 + x, y1 + x, cb + x / 2, cr + x / 2);
    }
    for (int x = vector_w; x < w; x += 2) {
      const int xa = x * bpp, xb = std::min(x + 1, w - 1) * bpp;
      const int b00 = r0[xa], g00 = r0[xa + 1], R00 = r0[xa + 2];
      const int b01 = r0[xb], g01 = r0[xb + 1], R01 = r0[xb + 2];
      const int b10 = r1[xa], g10 = r1[xa + 1], R10 = r1[xa + 2];
      const int b11 = r1[xb], g11 = r1[xb + 1], R11 = r1[xb + 2];
      y0[x] = static_cast<uint8_t>(((66 * R00 + 129 * g00 + 25 * b00 + 128) >> 8) + 16);
      y1[x] = static_cast<uint8_t>(((66 * R10 + 129 * g10 + 25 * b10 + 128) >> 8) + 16);
      if (x + 1 < luma_w) {
        y0[x + 1] = static_cast<uint8_t>(((66 * R01 + 129 * g01 + 25 * b01 + 128) >> 8) + 16);
        y1[x + 1] = static_cast<uint8_t>(((66 * R11 + 129 * g11 + 25 * b11 + 128) >> 8) + 16);
      }
      const int rs = R00 + R01 + R10 + R11, gs = g00 + g01 + g10 + g11, bs = b00 + b01 + b10 + b11;
      // Offset by 128 << 10 so the shifted value is never negative.
      cb[x / 2] = static_cast<uint8_t>((-38 * rs - 74 * gs + 112 * bs + (128 << 10) + 512) >> 10);
      cr[x / 2] = static_cast<uint8_t>((112 * rs - 94 * gs - 18 * bs + (128 << 10) + 512) >> 10);
    }
    // Repeat the last column into the padding.
    const int last_luma = w - 1, last_chroma = (w - 1) / 2;
    for (int x = w; x < luma_w; ++x) {
      y0[x] = y0[last_luma];
      y1[x] = y1[last_luma];
    }
    for (int x = last_chroma + 1; x < chroma_w; ++x) {
      cb[x] = cb[last_chroma];
      cr[x] = cr[last_chroma];
    }
  }
}

// Repeats the picture's last luma and chroma rows into the padding rows below them.
void PadRows(YuvPicture* p, int luma_written, int chroma_written) {
  const int h = p->height;
  const int luma_rows = p->mb_height * 16, chroma_rows = p->mb_height * 8;
  for (int y = luma_written; y < luma_rows; ++y) {
    std::copy_n(&p->y[static_cast<size_t>(h - 1) * p->luma_stride], p->luma_stride,
                &p->y[static_cast<size_t>(y) * p->luma_stride]);
  }
  const int chroma_h = (h + 1) / 2;
  for (int y = chroma_written; y < chroma_rows; ++y) {
    std::copy_n(&p->cb[static_cast<size_t>(chroma_h - 1) * p->chroma_stride], p->chroma_stride,
                &p->cb[static_cast<size_t>(y) * p->chroma_stride]);
    std::copy_n(&p->cr[static_cast<size_t>(chroma_h - 1) * p->chroma_stride], p->chroma_stride,
                &p->cr[static_cast<size_t>(y) * p->chroma_stride]);
  }
}

}  // namespace

void RgbToYuv420(const uint8_t* rgb, int stride, int bpp, bool bottom_up, YuvPicture* p) {
  const int h = p->height;
  ConvertRows(rgb, stride, bpp, bottom_up, p->width, h, p->y.data(), p->luma_stride, p->luma_stride,
              p->cb.data(), p->cr.data(), p->chroma_stride, p->chroma_stride);
  // A picture of odd height wrote row h already.
  PadRows(p, h + (h & 1), (h + 1) / 2);
}

size_t I420Bytes(int width, int height) {
  if (width <= 0 || height <= 0 || (width & 1) || (height & 1)) return 0;
  return static_cast<size_t>(width) * static_cast<size_t>(height) * 3 / 2;
}

size_t FrameBytes(int width, int height, int bits_per_pixel) {
  if (width <= 0 || height <= 0) return 0;
  if (bits_per_pixel == 12) return I420Bytes(width, height);
  if (bits_per_pixel != 24 && bits_per_pixel != 32) return 0;
  return static_cast<size_t>(RgbStride(width, bits_per_pixel)) * static_cast<size_t>(height);
}

bool RgbToI420(const uint8_t* rgb, int stride, int bytes_per_pixel, bool bottom_up, int width, int height,
               uint8_t* out) {
  if (I420Bytes(width, height) == 0 || (bytes_per_pixel != 3 && bytes_per_pixel != 4)) return false;
  uint8_t* cb = out + static_cast<size_t>(width) * height;
  uint8_t* cr = cb + static_cast<size_t>(width / 2) * (height / 2);
  ConvertRows(rgb, stride, bytes_per_pixel, bottom_up, width, height, out, width, width, cb, cr, width / 2,
              width / 2);
  return true;
}

bool I420ToYuv420(const uint8_t* frame, size_t bytes, YuvPicture* p) {
  const int w = p->width, h = p->height;
  if (bytes < I420Bytes(w, h) || I420Bytes(w, h) == 0) return false;
  const int cw = w / 2, ch = h / 2;
  const uint8_t* planes[3] = {frame, frame + static_cast<size_t>(w) * h,
                              frame + static_cast<size_t>(w) * h + static_cast<size_t>(cw) * ch};
  uint8_t* dst[3] = {p->y.data(), p->cb.data(), p->cr.data()};
  const int widths[3] = {w, cw, cw}, rows[3] = {h, ch, ch};
  const int strides[3] = {p->luma_stride, p->chroma_stride, p->chroma_stride};
  for (int k = 0; k < 3; ++k) {
    for (int y = 0; y < rows[k]; ++y) {
      uint8_t* d = dst[k] + static_cast<size_t>(y) * strides[k];
      std::memcpy(d, planes[k] + static_cast<size_t>(y) * widths[k], widths[k]);
      std::memset(d + widths[k], d[widths[k] - 1], strides[k] - widths[k]);
    }
  }
  PadRows(p, h, ch);
  return true;
}

bool SameMacroblock(const YuvPicture& a, const YuvPicture& b, int mx, int my) {
  const size_t luma = static_cast<size_t>(my) * 16 * a.luma_stride + mx * 16;
  const size_t chroma = static_cast<size_t>(my) * 8 * a.chroma_stride + mx * 8;
  return Same16(&a.y[luma], a.luma_stride, &b.y[luma], b.luma_stride) &&
         Same8(&a.cb[chroma], a.chroma_stride, &b.cb[chroma], b.chroma_stride) &&
         Same8(&a.cr[chroma], a.chroma_stride, &b.cr[chroma], b.chroma_stride);
}

}  // namespace mpeg
