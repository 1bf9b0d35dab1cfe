// A window titled "Sonvu" for tests whose panel runs its first tick: the recorder then finds a
// level meter running and starts none (and waits for none). It ignores every command.
#pragma once
#include "ui/win.h"

class MeterWindowStandIn {
 public:
  MeterWindowStandIn();
  ~MeterWindowStandIn();
  MeterWindowStandIn(const MeterWindowStandIn&) = delete;
  MeterWindowStandIn& operator=(const MeterWindowStandIn&) = delete;
  HWND hwnd() const { return window_; }

 private:
  HWND window_ = nullptr;
};
