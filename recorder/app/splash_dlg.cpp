/*
 * Shows the splash dialog at the size of its bitmap and ends it with IDOK on the fourth one-second
 * timer tick or on a left click, whichever comes first. Finish stops the timer and removes the
 * image control before ending.
 */
#include "recorder/app/splash_dlg.h"

#include "recorder/resources/resource_ids.h"
#include "ui/app.h"
#include "ui/controls.h"

namespace {
const int kWidth = 425, kHeight = 159;
const UINT_PTR kSplashTimer = 1;
const UINT kSplashTickMs = 1000;
const int kTicksShown = 4;
}  // namespace

SplashDlg::SplashDlg() : Dialog(IDD_SPLASH) {}

BOOL SplashDlg::OnInitDialog() {
  SetWindowPos(hwnd(), nullptr, 0, 0, kWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER);
  // Loaded on the first splash only; the static keeps that bitmap for every later one.
  static HBITMAP picture = LoadBitmapA(AppInstance(), "SPLASH");
  image_ = CreateImageControl(hwnd(), IDC_SPLASH_IMAGE, RECT{0, 0, kWidth, kHeight}, picture);
  SetTimer(hwnd(), kSplashTimer, kSplashTickMs, nullptr);
  return TRUE;
}

bool SplashDlg::OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result) {
  switch (msg) {
    case WM_TIMER:
      if (wp != kSplashTimer) break;
      if (++ticks_ == kTicksShown) Finish();
      return true;
    case WM_LBUTTONDOWN:
      Finish();
      return true;
  }
  return Dialog::OnMessage(msg, wp, lp, result);
}

void SplashDlg::Finish() {
  KillTimer(hwnd(), kSplashTimer);
  if (image_) DestroyWindow(image_);
  image_ = nullptr;
  End(IDOK);
}
