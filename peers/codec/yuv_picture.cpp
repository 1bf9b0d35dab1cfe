#include "peers/codec/yuv_picture.h"

#include "peers/codec/block_ops.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace mpeg {

namespace {
// 2800 lines: slice start codes number at most 175 macroblock rows without the extension.
constexpr int kMaxWidth = 4096;
constexpr int kMaxHeight = 2800;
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

void RgbToYuv420(const uint8_t* rgb, int stride, int bpp, bool bottom_up, YuvPicture* p) {
  const int w = p->width, h = p->height;
  auto row_of = [&](int y) -> const uint8_t* {
    y = std::min(y, h - 1);
    return rgb + static_cast<std::ptrdiff_t>(bottom_up ? h - 1 - y : y) * stride;
  };
  const int padded_w = p->luma_stride;
  for (int y = 0; y < h; y += 2) {
    const uint8_t* r0 = row_of(y);
    const uint8_t* r1 = row_of(y + 1);
    uint8_t* y0 = &p->y[static_cast<size_t>(y) * p->luma_stride];
    uint8_t* y1 = y0 + p->luma_stride;  // row y + 1 exists in the padded plane
    uint8_t* cb = &p->cb[static_cast<size_t>(y / 2) * p->chroma_stride];
    uint8_t* cr = &p->cr[static_cast<size_t>(y / 2) * p->chroma_stride];
    for (int x = 0; x < w; x += 2) {
      const int xa = x * bpp, xb = std::min(x + 1, w - 1) * bpp;
      const int b00 = r0[xa], g00 = r0[xa + 1], R00 = r0[xa + 2];
      const int b01 = r0[xb], g01 = r0[xb + 1], R01 = r0[xb + 2];
      const int b10 = r1[xa], g10 = r1[xa + 1], R10 = r1[xa + 2];
      const int b11 = r1[xb], g11 = r1[xb + 1], R11 = r1[xb + 2];
      y0[x] = static_cast<uint8_t>(((66 * R00 + 129 * g00 + 25 * b00 + 128) >> 8) + 16);
      y1[x] = static_cast<uint8_t>(((66 * R10 + 129 * g10 + 25 * b10 + 128) >> 8) + 16);
      if (x + 1 < padded_w) {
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
    for (int x = w; x < padded_w; ++x) {
      y0[x] = y0[last_luma];
      y1[x] = y1[last_luma];
    }
    for (int x = last_chroma + 1; x < p->chroma_stride; ++x) {
      cb[x] = cb[last_chroma];
      cr[x] = cr[last_chroma];
    }
  }
  // Repeat the last row into the padding (a picture of odd height wrote row h already).
  const int luma_rows = p->mb_height * 16, chroma_rows = p->mb_height * 8;
  const int first_pad_luma = h + (h & 1);
  for (int y = first_pad_luma; y < luma_rows; ++y) {
    std::copy_n(&p->y[static_cast<size_t>(h - 1) * p->luma_stride], p->luma_stride,
                &p->y[static_cast<size_t>(y) * p->luma_stride]);
  }
  const int chroma_h = (h + 1) / 2;
  for (int y = chroma_h; y < chroma_rows; ++y) {
    std::copy_n(&p->cb[static_cast<size_t>(chroma_h - 1) * p->chroma_stride], p->chroma_stride,
                &p->cb[static_cast<size_t>(y) * p->chroma_stride]);
    std::copy_n(&p->cr[static_cast<size_t>(chroma_h - 1) * p->chroma_stride], p->chroma_stride,
                &p->cr[static_cast<size_t>(y) * p->chroma_stride]);
  }
}

bool SameMacroblock(const YuvPicture& a, const YuvPicture& b, int mx, int my) {
  const size_t luma = static_cast<size_t>(my) * 16 * a.luma_stride + mx * 16;
  const size_t chroma = static_cast<size_t>(my) * 8 * a.chroma_stride + mx * 8;
  return Same16(&a.y[luma], a.luma_stride, &b.y[luma], b.luma_stride) &&
         Same8(&a.cb[chroma], a.chroma_stride, &b.cb[chroma], b.chroma_stride) &&
         Same8(&a.cr[chroma], a.chroma_stride, &b.cr[chroma], b.chroma_stride);
}

}  // namespace mpeg
