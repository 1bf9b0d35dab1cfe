// Copies a rectangle of the screen with GDI into a bottom-up DIB of the capture format.
#pragma once
#include <windows.h>

#include <cstdint>

#include "peers/asf_writer/video_frame.h"  // DibStride

class ScreenGrabber {
 public:
  ScreenGrabber() = default;
  ~ScreenGrabber() { Close(); }
  ScreenGrabber(const ScreenGrabber&) = delete;
  ScreenGrabber& operator=(const ScreenGrabber&) = delete;

  // bits_per_pixel: 24 or 32. Rows are bottom-up, padded to 4 bytes.
  bool Open(int width, int height, int bits_per_pixel);
  void Close();
  // Copies the screen rectangle at (left, top) of the opened size into the DIB.
  bool Grab(int left, int top);
  // Copies the last grab into a buffer of ImageSize() bytes; 32-bit pixels get alpha 0xFF.
  void CopyTo(uint8_t* destination) const;
  uint32_t ImageSize() const { return stride_ * static_cast<uint32_t>(height_); }

 private:
  HDC screen_ = nullptr;
  HDC memory_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  uint8_t* bits_ = nullptr;
  int width_ = 0, height_ = 0, bpp_ = 0;
  uint32_t stride_ = 0;
};
