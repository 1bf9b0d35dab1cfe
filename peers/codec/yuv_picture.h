// A 4:2:0 picture padded to whole macroblocks, and its filling from RGB frames as DirectShow
// delivers them (pure core).
#pragma once
#include <cstdint>
#include <vector>

namespace mpeg {

struct YuvPicture {
  int width = 0, height = 0;        // the picture's own size
  int mb_width = 0, mb_height = 0;  // in macroblocks (16 x 16 luma samples)
  int luma_stride = 0, chroma_stride = 0;
  std::vector<uint8_t> y, cb, cr;   // padded planes: 16 * mb_* luma, 8 * mb_* chroma

  // False when a side is not positive or too large for the encoder.
  bool Allocate(int w, int h);
};

// Whether macroblock (mx, my) holds the same samples in two pictures of one size.
bool SameMacroblock(const YuvPicture& a, const YuvPicture& b, int mx, int my);

// Converts an RGB frame (3 or 4 bytes a pixel in B, G, R order, rows of stride bytes; the
// first row in memory is the bottom one when bottom_up) of the picture's size into the
// picture with BT.601 studio-range coefficients, averaging each 2 x 2 square for chroma and
// repeating the last column and row into the padding.
void RgbToYuv420(const uint8_t* rgb, int stride, int bytes_per_pixel, bool bottom_up,
                 YuvPicture* picture);

}  // namespace mpeg
