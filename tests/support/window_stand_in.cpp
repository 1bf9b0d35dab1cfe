/*
 * Registers a window class that uses DefWindowProcA and creates a hidden, zero-size popup with the
 * given title. The window is destroyed together with the object.
 */
#include "tests/support/window_stand_in.h"

WindowStandIn::WindowStandIn(const char* title) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "TavloTestWindowStandIn";
  RegisterClassA(&wc);  // once per process; later calls fail harmlessly
  window_ = CreateWindowExA(0, wc.lpszClassName, title, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                            wc.hInstance, nullptr);
}

WindowStandIn::~WindowStandIn() {
  // The window may already be gone, e.g. after WM_CLOSE from the program under test, so the handle
  // is checked first.
  if (IsWindow(window_)) DestroyWindow(window_);
}
