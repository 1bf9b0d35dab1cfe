// A hidden top-level window with the title of an outside program's window, for tests whose
// recorder looks for that program: with "Sonvu" the panel's first tick finds a level meter
// running and starts none; with "UAuxRelay" the relay program counts as started. It ignores
// every message but WM_CLOSE, which destroys it.
#pragma once
#include "ui/win.h"

class WindowStandIn {
 public:
  explicit WindowStandIn(const char* title);
  ~WindowStandIn();
  WindowStandIn(const WindowStandIn&) = delete;
  WindowStandIn& operator=(const WindowStandIn&) = delete;
  HWND hwnd() const { return IsWindow(window_) ? window_ : nullptr; }

 private:
  HWND window_ = nullptr;
};
