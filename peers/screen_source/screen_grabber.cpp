#include "peers/screen_source/screen_grabber.h"

bool ScreenGrabber::Open(int width, int height, int bits_per_pixel) {
  Close();
  if (FrameBytes(width, height, bits_per_pixel) == 0) return false;
  screen_ = GetDC(nullptr);
  if (!screen_) return false;
  memory_ = CreateCompatibleDC(screen_);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // Top-down, as the screen is read: Wine's display driver then copies the lines straight
  // into the DIB (a bottom-up one costs it an extra flipped copy). CopyTo flips them back.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  if (memory_) bitmap_ = CreateDIBSection(screen_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!memory_ || !bitmap_ || !bits) {
    Close();
    return false;
  }
  previous_ = SelectObject(memory_, bitmap_);
  bits_ = static_cast<uint8_t*>(bits);
  width_ = width;
  height_ = height;
  bpp_ = bits_per_pixel;
  return true;
}

void ScreenGrabber::Close() {
  if (memory_ && previous_) SelectObject(memory_, previous_);
  if (bitmap_) DeleteObject(bitmap_);
  if (memory_) DeleteDC(memory_);
  if (screen_) ReleaseDC(nullptr, screen_);
  screen_ = memory_ = nullptr;
  bitmap_ = nullptr;
  previous_ = nullptr;
  bits_ = nullptr;
  width_ = height_ = bpp_ = 0;
}

bool ScreenGrabber::Grab(int left, int top) {
  if (!bits_) return false;
  // CAPTUREBLT takes layered windows too, as a user sees the screen.
  BOOL ok = BitBlt(memory_, 0, 0, width_, height_, screen_, left, top, SRCCOPY | CAPTUREBLT);
  GdiFlush();  // the DIB's bits are read directly
  return ok != FALSE;
}

uint32_t ScreenGrabber::FrameBytes(int width, int height, int bits_per_pixel) {
  return static_cast<uint32_t>(mpeg::FrameBytes(width, height, bits_per_pixel));
}

void ScreenGrabber::CopyTo(uint8_t* destination) const {
  if (!bits_) return;
  const uint32_t stride = RgbStride(width_, 32);
  if (bpp_ == 12) {
    mpeg::RgbToI420(bits_, static_cast<int>(stride), 4, false, width_, height_, destination);
    return;
  }
  ConvertRgb(bits_, stride * static_cast<uint32_t>(height_), 32, destination, ImageSize(), bpp_, width_, height_,
             true);
}
