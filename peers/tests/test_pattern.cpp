/*
 * Puts a topmost popup over the screen, minus its last column, and keeps it painted with the
 * PatternColor pattern so a screen capture can be checked pixel by pixel. The constructor renders
 * the whole pattern once into a 32-bit DIB section selected into a memory DC. It then creates the
 * window with this object as its create parameter. Proc finds the object through GWLP_USERDATA and
 * blits the DIB on each WM_PAINT, which only happens while the creating thread runs Pump. The
 * destructor destroys the window before freeing the GDI objects that Proc draws from.
 */
#include "peers/tests/test_pattern.h"

namespace {
const char kClass[] = "TavloPeersPattern";
}

PatternWindow::PatternWindow() {
  // One column short of the screen: Wine hands a popup covering the whole screen to the
  // window manager, and hiding it then waits 2 s for one that Xvfb does not have.
  width_ = GetSystemMetrics(SM_CXSCREEN) - 1;
  height_ = GetSystemMetrics(SM_CYSCREEN);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width_;
  info.bmiHeader.biHeight = -height_;  // top-down: row y is screen row y
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  bitmap_ = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  memory_ = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  // Without a bitmap, DC or bits no window is created, so Ok() stays false and the destructor
  // frees only what exists.
  if (!bitmap_ || !memory_ || !bits) return;
  auto* pixels = static_cast<uint32_t*>(bits);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) {
      Rgb c = PatternColor(x, y);
      // Packed as 0x00RRGGBB, the layout of a 32-bit BI_RGB pixel; (300, 5) gives red 44, green 5,
      // blue 16.
      pixels[y * width_ + x] = (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
    }
  // previous_ is kept so the destructor can put it back, because a bitmap still selected into a DC
  // cannot be deleted.
  previous_ = SelectObject(memory_, bitmap_);

  WNDCLASSA wc = {};
  wc.lpfnWndProc = Proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kClass;
  RegisterClassA(&wc);  // fails harmlessly when already registered
  // this, passed as the create parameter, reaches Proc in WM_NCCREATE.
  window_ = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClass, "pattern", WS_POPUP, 0, 0,
                            width_, height_, nullptr, nullptr, wc.hInstance, this);
  if (!window_) return;
  ShowWindow(window_, SW_SHOWNOACTIVATE);
  UpdateWindow(window_);
  Pump(300);  // let the X server show it before anything is captured
}

PatternWindow::~PatternWindow() {
  if (window_) DestroyWindow(window_);
  if (memory_ && previous_) SelectObject(memory_, previous_);
  if (bitmap_) DeleteObject(bitmap_);
  if (memory_) DeleteDC(memory_);
  Pump(50);
}

void PatternWindow::Pump(DWORD ms) {
  DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    DWORD elapsed = GetTickCount() - start;
    if (elapsed >= ms) break;
    // Sleeps at most the remaining time and wakes early when a message arrives, so paints are not
    // delayed.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - elapsed, QS_ALLINPUT);
  }
}

LRESULT CALLBACK PatternWindow::Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTA*>(lparam);
    // WM_NCCREATE is the first message carrying the create parameters; anything earlier finds no
    // object and goes to DefWindowProcA.
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<PatternWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (message == WM_PAINT && self) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    BitBlt(dc, 0, 0, self->width_, self->height_, self->memory_, 0, 0, SRCCOPY);
    EndPaint(window, &ps);
    return 0;
  }
  // Returning 1 skips erasing; the blit covers the whole client area, so there is no flash of
  // background.
  if (message == WM_ERASEBKGND) return 1;
  return DefWindowProcA(window, message, wparam, lparam);
}
