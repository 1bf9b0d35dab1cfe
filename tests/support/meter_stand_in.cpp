/*
 * Creates a hidden zero-size popup with the meter's title and default message handling, and
 * destroys it along with the object.
 */
#include "tests/support/meter_stand_in.h"

#include "protocol/names.h"

MeterWindowStandIn::MeterWindowStandIn() {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "TavloTestMeter";
  RegisterClassA(&wc);  // once per process; later calls fail harmlessly
  window_ = CreateWindowExA(0, wc.lpszClassName, proto::kTitleMeter, WS_POPUP, 0, 0, 0, 0, nullptr,
                            nullptr, wc.hInstance, nullptr);
}

MeterWindowStandIn::~MeterWindowStandIn() {
  // The window is null when creation failed.
  if (window_) DestroyWindow(window_);
}
