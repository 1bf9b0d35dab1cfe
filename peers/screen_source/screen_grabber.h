// Copies a rectangle of the screen with GDI into a DIB, and from there into frames of
// the capture format. The DIB is always 32-bit, the screen's own depth: the grab is then a
// plain copy in the display driver, and one pass of ours makes the delivered format (for
// planar YUV the encoders' own colour conversion, so they take the frame as it comes).
#pragma once
#include <windows.h>

#include <cstdint>

#include "peers/codec/rgb_convert.h"
#include "peers/codec/yuv_picture.h"

class ScreenGrabber {
 public:
  ScreenGrabber() = default;
  ~ScreenGrabber() { Close(); }
  ScreenGrabber(const ScreenGrabber&) = delete;
  ScreenGrabber& operator=(const ScreenGrabber&) = delete;

  // bits_per_pixel: of the frames CopyTo makes: 24 or 32 (RGB rows bottom-up, padded to 4
  // bytes) or 12 (planar YUV 4:2:0, IYUV; even sizes only).
  bool Open(int width, int height, int bits_per_pixel);
  void Close();
  // Copies the screen rectangle at (left, top) of the opened size into the DIB.
  bool Grab(int left, int top);
  // Copies the last grab into a buffer of ImageSize() bytes; 32-bit pixels get alpha 0xFF.
  void CopyTo(uint8_t* destination) const;
  uint32_t ImageSize() const { return FrameBytes(width_, height_, bpp_); }
  // Bytes of one frame of that size and depth (0 when there is none).
  static uint32_t FrameBytes(int width, int height, int bits_per_pixel);

 private:
  HDC screen_ = nullptr;
  HDC memory_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  uint8_t* bits_ = nullptr;
  int width_ = 0, height_ = 0, bpp_ = 0;
};
