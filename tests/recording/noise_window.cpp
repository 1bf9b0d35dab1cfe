/*
 * Covers a screen rectangle with a borderless topmost window whose pixels are redrawn from a
 * pseudo-random generator on every 30 ms timer tick and on each WM_PAINT. The constructor sizes a
 * 32-bit pixel buffer, creates the window, and only then stores the object pointer in the window's
 * user data, where the window procedure finds it to reach Paint.
 */
#include "tests/recording/noise_window.h"

namespace {
constexpr UINT_PTR kTimer = 1;
constexpr UINT kRepaintMs = 30;
const char kClass[] = "TavloTestNoise";
}  // namespace

NoiseWindow::NoiseWindow(int left, int top, int width, int height) : width_(width), height_(height) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = Proc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = kClass;
  RegisterClassA(&wc);  // fails harmlessly when already registered
  pixels_.resize(static_cast<size_t>(width) * height * 4);
  window_ = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kClass, "noise", WS_POPUP | WS_VISIBLE, left, top,
                            width, height, nullptr, nullptr, wc.hInstance, this);
  if (!window_) return;
  // Messages sent during CreateWindowExA find no pointer here and go to DefWindowProcA; the
  // UpdateWindow below is the first paint through Paint.
  SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetTimer(window_, kTimer, kRepaintMs, nullptr);
  UpdateWindow(window_);
}

NoiseWindow::~NoiseWindow() {
  if (window_) DestroyWindow(window_);
}

void NoiseWindow::Paint(HDC dc) {
  for (size_t i = 0; i < pixels_.size(); ++i) {
    // The generator state carries over between paints, so each frame differs; the top byte is kept
    // because the low bits of this generator repeat with short periods.
    seed_ = seed_ * 1664525u + 1013904223u;
    pixels_[i] = static_cast<uint8_t>(seed_ >> 24);
  }
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width_;
  info.bmiHeader.biHeight = -height_;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc, 0, 0, width_, height_, 0, 0, 0, height_, pixels_.data(), &info, DIB_RGB_COLORS);
}

LRESULT CALLBACK NoiseWindow::Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<NoiseWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  if (message == WM_TIMER && self) {
    HDC dc = GetDC(window);
    self->Paint(dc);
    ReleaseDC(window, dc);
    return 0;
  }
  if (message == WM_PAINT && self) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    self->Paint(dc);
    EndPaint(window, &ps);
    return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}
