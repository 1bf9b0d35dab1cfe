#include "recorder/app/main_frame.h"

#include "protocol/names.h"
#include "recorder/region/region_services.h"
#include "ui/find_window.h"

HWND g_mainFrame = nullptr;

namespace {
const int kProgramIcon = 236;

void PostCloseTo(const char* title) {
  if (HWND w = FindWindowByTitle(title)) PostMessageA(w, WM_CLOSE, 0, 0);
}
}  // namespace

bool MainWindow::CreateHidden() {
  // Off screen with no size: never visible, but it has a taskbar button.
  return CreateFrame("TavloMainFrame", proto::kTitleMainFrame, kProgramIcon, WS_OVERLAPPEDWINDOW,
                     -32000, -32000, 0, 0);
}

LRESULT MainWindow::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_CLOSE) {
    ShutDown();
    return 0;
  }
  return FrameWindow::OnMessage(msg, wp, lp);
}

void ShutDown() {
  PostCloseTo(proto::kTitleRecordStop);
  CloseRegionFrame();
  PostCloseTo(proto::kTitleMeter);
  PostCloseTo(proto::kTitleRelay);
  ExitProcess(0);
}
