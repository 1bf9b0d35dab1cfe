// The window picker: after a release on the panel's Get Window button a small hidden window
// (`MarkWindow2`, template 238) holds the mouse, outlines the window under the pointer every
// 250 ms, and at the release away from the panel makes that window's rectangle the capture region
// with the corner markers on its corners. A release over the panel, or Get Window again, cancels.
#pragma once
#include "recorder/app/panel_layout.h"
#include "ui/dialog.h"

class MarkWindow2 : public Dialog {
 public:
  MarkWindow2();

 protected:
  BOOL OnInitDialog() override;
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result) override;
  void OnOK() override {}
  void OnCancel() override;  // Esc: the pick is cancelled
  void OnDestroyed() override;

 private:
  void Press(int x, int y);
  void Follow(int x, int y);
  void Release(int x, int y);
  void HoverSearch();

  PixelPoint hot_;  // the screen point the searches look under
};

// The panel's Get Window release: starts a pick, or cancels the one that runs.
void StartOrCancelPicker();
// The picker window while a pick runs (hidden), for tests; null otherwise.
HWND PickerWindow();
