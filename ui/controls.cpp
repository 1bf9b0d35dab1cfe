/*
 * Thin wrappers over static, window-text and trackbar messages, plus a DPI factor, computed once,
 * for lengths laid out at 96 dpi.
 */
#include "ui/controls.h"

#include <commctrl.h>

#include "ui/app.h"

HWND CreateImageControl(HWND parent, int id, const RECT& r, HBITMAP bitmap) {
  // For a child window, the menu parameter carries the control id.
  HWND image = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_BITMAP, r.left, r.top,
                               r.right - r.left, r.bottom - r.top, parent,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), AppInstance(),
                               nullptr);
  // A null bitmap leaves the static empty until SetImage is called.
  if (image && bitmap) SetImage(image, bitmap);
  return image;
}

void SetImage(HWND image, HBITMAP bitmap) {
  SendMessageA(image, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap));
}

std::string WindowText(HWND window) {
  int n = GetWindowTextLengthA(window);
  // One extra byte for the terminator that GetWindowTextA writes.
  std::string text(size_t(n) + 1, '\0');
  n = GetWindowTextA(window, &text[0], n + 1);
  // Trims to the count actually copied, which can be shorter than the length measured first; a
  // failed read gives an empty string.
  text.resize(size_t(n > 0 ? n : 0));
  return text;
}

void SliderSetRange(HWND slider, int minimum, int maximum) {
  // MAKELPARAM packs both limits into 16-bit halves; TRUE makes the slider redraw.
  SendMessageA(slider, TBM_SETRANGE, TRUE, MAKELPARAM(minimum, maximum));
}
void SliderSetPos(HWND slider, int pos) { SendMessageA(slider, TBM_SETPOS, TRUE, pos); }
int SliderPos(HWND slider) { return int(SendMessageA(slider, TBM_GETPOS, 0, 0)); }

int ScaleToScreenDpi(int pixels) {
  // The system setting: a system-aware program keeps it for as long as it runs.
  static const int dpi = [] {
    HDC screen = GetDC(nullptr);
    const int value = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return value > 0 ? value : 96;
  }();
  // MulDiv rounds: 10 pixels become 15 at 144 dpi, and 12.5 rounds to 13 at 120 dpi.
  return MulDiv(pixels, dpi, 96);
}
