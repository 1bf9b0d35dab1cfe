// The two blinking corner markers: small windows the user drags onto the screen to mark the
// capture region's upper-left (LeftDlg) and lower-right (RightDlg) corners.
#pragma once
#include "recorder/region/marker_geometry.h"
#include "ui/dialog.h"

class CornerMarker : public Dialog {
 public:
  explicit CornerMarker(Marker which);
  Marker which() const { return which_; }
  // Moves the marker, 12 x 12, topmost, without activating it.
  void MoveTopmost(PixelPoint topLeft);

 protected:
  BOOL OnInitDialog() override;
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result) override;
  // Enter and Esc while a marker has the keyboard do not close it.
  void OnOK() override {}
  void OnCancel() override {}
  void OnDestroyed() override;

 private:
  void Press(int x, int y);
  void Move(int x, int y);
  void Release();

  Marker which_;
  HWND image_ = nullptr;
  bool blank_ = false;     // which image the next tick shows
  bool dragging_ = false;  // this marker took the press
};

class LeftDlg : public CornerMarker {
 public:
  LeftDlg() : CornerMarker(Marker::kLeft) {}
};

class RightDlg : public CornerMarker {
 public:
  RightDlg() : CornerMarker(Marker::kRight) {}
};

extern CornerMarker* g_leftDlg;
extern CornerMarker* g_rightDlg;
