// Copies a rectangle of the screen with GDI into a DIB, and from there into frames of
// the capture format. The DIB is always 32-bit, the screen's own depth: the grab is then a
// plain copy in the display driver, and one pass of ours makes the delivered format.
#pragma once
#include <windows.h>

#include <cstdint>

#include "peers/codec/rgb_convert.h"

class ScreenGrabber {
 public:
  ScreenGrabber() = default;
  ~ScreenGrabber() { Close(); }
  ScreenGrabber(const ScreenGrabber&) = delete;
  ScreenGrabber& operator=(const ScreenGrabber&) = delete;

  // bits_per_pixel: 24 or 32, of the frames CopyTo makes: rows bottom-up, padded to 4 bytes.
  bool Open(int width, int height, int bits_per_pixel);
  void Close();
  // Copies the screen rectangle at (left, top) of the opened size into the DIB.
  bool Grab(int left, int top);
  // Copies the last grab into a buffer of ImageSize() bytes; 32-bit pixels get alpha 0xFF.
  void CopyTo(uint8_t* destination) const;
  uint32_t ImageSize() const { return RgbStride(width_, bpp_) * static_cast<uint32_t>(height_); }

 private:
  HDC screen_ = nullptr;
  HDC memory_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  uint8_t* bits_ = nullptr;
  int width_ = 0, height_ = 0, bpp_ = 0;
};
