/*
 * Converts one RGB frame from a DIB into I420 in two passes over the same source. The first pass
 * writes a full-resolution luma byte per pixel. The second averages each 2 x 2 block's blue, green
 * and red before deriving one U and one V sample, so chroma is computed from averaged colour
 * rather than by averaging chroma. Y, U and V are written back to back into dst at offsets that
 * match I420Size, and rows are reached through a lambda that turns a bottom-up DIB into top-first
 * output.
 */
#include "peers/asf_writer/video_frame.h"

namespace {

// Fixed-point BT.601 with coefficients scaled by 256; the +128 rounds before the shift and +16
// lifts into limited range. White 255,255,255 gives (220 * 255 + 128) >> 8 = 219, plus 16 = 235,
// and black gives 16.
inline uint8_t Luma(int r, int g, int b) {
  return static_cast<uint8_t>(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
}
// Each chroma row's coefficients sum to zero, so any grey gives (0 + 128) >> 8 = 0, plus 128 =
// 128; pure blue gives (112 * 255 + 128) >> 8 = 112, plus 128 = 240.
inline uint8_t ChromaU(int r, int g, int b) {
  return static_cast<uint8_t>(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
}
inline uint8_t ChromaV(int r, int g, int b) {
  return static_cast<uint8_t>(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
}

}  // namespace

// A negative (top-down) height counts by its magnitude. For 5 x 3 this gives 15 luma bytes plus 2
// * 3 * 2 = 12 chroma bytes, 27 in all.
size_t I420Size(int32_t width, int32_t height) {
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height < 0 ? -height : height);
  const size_t cw = (w + 1) / 2, ch = (h + 1) / 2;
  return w * h + 2 * cw * ch;
}

bool RgbToI420(const uint8_t* src, int32_t width, int32_t height, int bitsPerPixel, uint8_t* dst) {
  if (!src || !dst || width <= 0 || height == 0 || (bitsPerPixel != 24 && bitsPerPixel != 32))
    return false;
  const bool bottomUp = height > 0;
  const int32_t h = bottomUp ? height : -height;
  const int bpp = bitsPerPixel / 8;
  // Source rows are padded; at width 5 and 24 bits a row takes 15 bytes and is stored in 16.
  const size_t stride = DibStride(width, bitsPerPixel);
  const int32_t cw = (width + 1) / 2, ch = (h + 1) / 2;
  uint8_t* yPlane = dst;
  uint8_t* uPlane = dst + static_cast<size_t>(width) * h;
  uint8_t* vPlane = uPlane + static_cast<size_t>(cw) * ch;
  // In a bottom-up DIB the first stored row is the bottom of the image, so output row 0 reads
  // stored row h - 1.
  auto row = [&](int32_t y) { return src + stride * static_cast<size_t>(bottomUp ? h - 1 - y : y); };

  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* p = row(y);
    uint8_t* out = yPlane + static_cast<size_t>(y) * width;
    // p steps by bpp, so in 32-bit input the fourth byte of each pixel is never read.
    for (int32_t x = 0; x < width; ++x, p += bpp) out[x] = Luma(p[2], p[1], p[0]);  // DIBs are BGR
  }
  // Chroma from the average of each 2 x 2 block (edge pixels repeat for odd sizes).
  for (int32_t cy = 0; cy < ch; ++cy) {
    const uint8_t* r0 = row(2 * cy);
    const uint8_t* r1 = row(2 * cy + 1 < h ? 2 * cy + 1 : 2 * cy);
    for (int32_t cx = 0; cx < cw; ++cx) {
      const int32_t x0 = 2 * cx, x1 = 2 * cx + 1 < width ? 2 * cx + 1 : 2 * cx;
      const uint8_t* a = r0 + x0 * bpp;
      const uint8_t* b = r0 + x1 * bpp;
      const uint8_t* c = r1 + x0 * bpp;
      const uint8_t* d = r1 + x1 * bpp;
      // The +2 rounds to nearest; blues 1, 1, 2, 2 average to (6 + 2) / 4 = 2.
      const int bl = (a[0] + b[0] + c[0] + d[0] + 2) / 4;
      const int gr = (a[1] + b[1] + c[1] + d[1] + 2) / 4;
      const int rd = (a[2] + b[2] + c[2] + d[2] + 2) / 4;
      uPlane[static_cast<size_t>(cy) * cw + cx] = ChromaU(rd, gr, bl);
      vPlane[static_cast<size_t>(cy) * cw + cx] = ChromaV(rd, gr, bl);
    }
  }
  return true;
}
