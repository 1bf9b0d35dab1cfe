// A 4:2:0 picture padded to whole macroblocks, and its filling from RGB frames as DirectShow
// delivers them (pure core).
#pragma once
#include <cstddef>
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

// Planar 4:2:0 frames as a video pin carries them ("IYUV"/"I420": the Y plane, then Cb, then
// Cr, top row first, rows as wide as the plane). Only even sizes have them here: 0 bytes for others.
size_t I420Bytes(int width, int height);
// Bytes of one uncompressed frame as a video pin carries it: 12 (I420, as above), or 24 and 32
// (RGB rows padded to 4 bytes); 0 for other depths and sizes.
size_t FrameBytes(int width, int height, int bits_per_pixel);
// The same conversion as RgbToYuv420 into an I420 frame of I420Bytes(width, height) bytes at
// out: one pass from the RGB frame to what the encoders take. False for odd sizes.
bool RgbToI420(const uint8_t* rgb, int stride, int bytes_per_pixel, bool bottom_up, int width, int height,
               uint8_t* out);
// Fills the picture (of the frame's size) from an I420 frame, padding as RgbToYuv420 does;
// false when bytes is short of a whole frame.
bool I420ToYuv420(const uint8_t* frame, size_t bytes, YuvPicture* picture);

}  // namespace mpeg
