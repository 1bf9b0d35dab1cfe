// A topmost window over the screen (but its last column) painted with a pattern in which every pixel's colour
// names its screen position, so a captured frame shows exactly which rectangle it holds.
#pragma once
#include <windows.h>

#include <cstdint>

struct Rgb {
  uint8_t r, g, b;
};

// Red = x mod 256, green = y mod 256, blue = (x div 256) * 16 + (y div 256): unique for x and y
// below 4096.
inline Rgb PatternColor(int x, int y) {
  return {static_cast<uint8_t>(x & 0xFF), static_cast<uint8_t>(y & 0xFF),
          static_cast<uint8_t>(((x >> 8) << 4) | ((y >> 8) & 0x0F))};
}

class PatternWindow {
 public:
  PatternWindow();
  ~PatternWindow();
  bool Ok() const { return window_ != nullptr; }
  // Dispatches this thread's messages for ms milliseconds (keeps the window painted).
  static void Pump(DWORD ms);

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  HWND window_ = nullptr;
  HDC memory_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ previous_ = nullptr;
  int width_ = 0, height_ = 0;
};
