#include "peers/screen_source/screen_grabber.h"

#include <cstring>

bool ScreenGrabber::Open(int width, int height, int bits_per_pixel) {
  Close();
  if (width <= 0 || height <= 0 || (bits_per_pixel != 24 && bits_per_pixel != 32)) return false;
  screen_ = GetDC(nullptr);
  if (!screen_) return false;
  memory_ = CreateCompatibleDC(screen_);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up, as the capture format
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = static_cast<WORD>(bits_per_pixel);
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
  stride_ = static_cast<uint32_t>(DibStride(width, bits_per_pixel));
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
  stride_ = 0;
}

bool ScreenGrabber::Grab(int left, int top) {
  if (!bits_) return false;
  // CAPTUREBLT takes layered windows too, as a user sees the screen.
  BOOL ok = BitBlt(memory_, 0, 0, width_, height_, screen_, left, top, SRCCOPY | CAPTUREBLT);
  GdiFlush();  // the DIB's bits are read directly
  return ok != FALSE;
}

void ScreenGrabber::CopyTo(uint8_t* destination) const {
  if (!bits_) return;
  if (bpp_ == 24) {
    std::memcpy(destination, bits_, ImageSize());
    return;
  }
  // GDI leaves the fourth byte 0; readers take 32-bit RGB as BGRA, so make it opaque.
  const auto* from = reinterpret_cast<const uint32_t*>(bits_);
  auto* to = reinterpret_cast<uint32_t*>(destination);
  size_t count = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  for (size_t i = 0; i < count; ++i) to[i] = from[i] | 0xFF000000u;
}
