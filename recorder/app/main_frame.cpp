#include "recorder/app/main_frame.h"

#include "protocol/names.h"
#include "recorder/app/main_dlg.h"
#include "recorder/app/shut_down.h"
#include "recorder/app/splash_dlg.h"
#include "recorder/resources/resource_ids.h"

HWND g_mainFrame = nullptr;

namespace {
const UINT_PTR kPanelDelayTimer = 1;
const UINT kPanelDelayMs = 1000;
}  // namespace

bool MainWindow::CreateHidden() {
  // Off screen with no size: never visible, but it has a taskbar button.
  return CreateFrame("TavloMainFrame", proto::kTitleMainFrame, IDI_PROGRAM, WS_OVERLAPPEDWINDOW,
                     -32000, -32000, 0, 0);
}

LRESULT MainWindow::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: {
      SplashDlg splash;
      splash.DoModal(hwnd());  // returns when the splash has ended
      SetTimer(hwnd(), kPanelDelayTimer, kPanelDelayMs, nullptr);
      return 0;
    }
    case WM_TIMER:
      if (wp == kPanelDelayTimer) {
        CreatePanel();
        return 0;
      }
      break;
    case WM_CLOSE:
      CloseConfirmation();
      return 0;
  }
  return FrameWindow::OnMessage(msg, wp, lp);
}

void MainWindow::CreatePanel() {
  KillTimer(hwnd(), kPanelDelayTimer);
  // One panel for the program's life; it is never deleted (the process ends without clean-up).
  auto* panel = new MainDlg();
  if (!panel->CreateModeless(hwnd())) {
    delete panel;
    return;
  }
  ShowWindow(panel->hwnd(), SW_RESTORE);
  UpdateWindow(panel->hwnd());
}
