/*
 * Implements the two corner markers that the user drags to mark the capture region. Each marker
 * blinks by swapping its image on a timer, and refuses activation so the panel keeps the keyboard.
 * A press captures the mouse and records the grab point in the shared `g_dragGrab`; each move
 * passes the window rectangle and the grab point to `DragMarker`, which updates `g_markerRect`;
 * the release commits the rectangle and draws the region frame. Both markers share `g_markerDrag`,
 * `g_markerRect` and the parked and moved flags with the rest of the region code.
 */
#include "recorder/region/corner_markers.h"

#include <windowsx.h>

#include "recorder/app/panel_services.h"
#include "recorder/app/status_line.h"
#include "recorder/region/region_services.h"
#include "recorder/region/region_state.h"
#include "recorder/resources/resource_ids.h"
#include "recorder/settings/settings_file.h"
#include "ui/app.h"
#include "ui/controls.h"

CornerMarker* g_leftDlg = nullptr;
CornerMarker* g_rightDlg = nullptr;

namespace {

const UINT_PTR kBlinkTimer = 1;
const UINT kBlinkMs = 400;

HBITMAP MarkerBitmap(Marker which) {
  // Static, so each bitmap is loaded once and both markers share it.
  static HBITMAP blue = LoadBitmapA(AppInstance(), "MARKER_BLUE");
  static HBITMAP red = LoadBitmapA(AppInstance(), "MARKER_RED");
  return which == Marker::kLeft ? blue : red;
}

HBITMAP BlankBitmap() {
  static HBITMAP blank = LoadBitmapA(AppInstance(), "BLANK");
  return blank;
}

PixelRect WindowRectOf(HWND w) {
  RECT r = {};
  GetWindowRect(w, &r);
  return {r.left, r.top, r.right, r.bottom};
}

}  // namespace

CornerMarker::CornerMarker(Marker which)
    : Dialog(which == Marker::kLeft ? IDD_LEFT_MARKER : IDD_RIGHT_MARKER), which_(which) {}

void CornerMarker::MoveTopmost(PixelPoint p) {
  SetWindowPos(hwnd(), HWND_TOPMOST, p.x, p.y, kMarkerSize, kMarkerSize, SWP_NOACTIVATE);
}

BOOL CornerMarker::OnInitDialog() {
  // On the panel's left field, in its z-order class.
  if (HWND panel = PanelWindow()) {
    RECT client = {};
    GetClientRect(panel, &client);
    // The park position uses the panel's screen rectangle for its origin and the panel's client
    // size for the offsets.
    PixelPoint p = MarkerParkPosition(which_, WindowRectOf(panel), client.right, client.bottom);
    SetWindowPos(hwnd(), nullptr, p.x, p.y, kMarkerSize, kMarkerSize,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  const int id = which_ == Marker::kLeft ? IDC_LEFT_MARKER_IMAGE : IDC_RIGHT_MARKER_IMAGE;
  // The image control fills the marker's client area and starts with the coloured bitmap; the
  // first tick switches it to blank.
  image_ = CreateImageControl(hwnd(), id, RECT{0, 0, 14, 14}, MarkerBitmap(which_));
  SetTimer(hwnd(), kBlinkTimer, kBlinkMs, nullptr);
  // Shown here without activation: the panel keeps the keyboard.
  ShowWindow(hwnd(), SW_SHOWNA);
  // Returns FALSE so the dialog manager sets no focus, leaving the marker inactive.
  return FALSE;
}

bool CornerMarker::OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result) {
  switch (msg) {
    case WM_TIMER:
      if (wp != kBlinkTimer) break;
      // Each marker blinks in its own phase, for ever.
      SetImage(image_, blank_ ? MarkerBitmap(which_) : BlankBitmap());
      blank_ = !blank_;
      return true;
    case WM_MOUSEACTIVATE:
      // Dialog procedures return this message's result through `DWLP_MSGRESULT`; MA_NOACTIVATE
      // lets a click start a drag without taking activation from the panel.
      SetWindowLongPtrA(hwnd(), DWLP_MSGRESULT, MA_NOACTIVATE);
      result = TRUE;
      return true;
    case WM_LBUTTONDOWN:
      Press(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
      return false;  // default handling as well
    case WM_MOUSEMOVE:
      // `dragging_` restricts the move to the marker that took the press, even though
      // `g_markerDrag` is shared by both.
      if (g_markerDrag && dragging_) Move(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
      return false;
    case WM_LBUTTONUP:
      Release();
      return false;
  }
  return Dialog::OnMessage(msg, wp, lp, result);
}

void CornerMarker::Press(int x, int y) {
  g_markerDrag = true;
  dragging_ = true;
  // The grab point is in the marker's client coordinates. Because the window later moves by the
  // cursor's offset from it, that same point stays under the cursor.
  g_dragGrab = {x, y};
  // Capture keeps mouse-move and button-up messages coming to this marker after the cursor leaves
  // its small window.
  SetCapture(hwnd());
}

void CornerMarker::Move(int x, int y) {
  // The panel image and the region frame are updated on every accepted or refused move, before
  // `DragMarker` decides.
  SetPanelImage(PanelImage::kShowMarkers, SkinImage::kHome);
  CloseRegionFrame();
  MarkerMove mv = DragMarker(which_, WindowRectOf(hwnd()), {x, y}, g_dragGrab,
                             g_settings.autoWnd != 0, g_markerRect);
  if (!mv.accepted) return;  // the corners would come too close
  SetWindowPos(hwnd(), nullptr, mv.windowPos.x, mv.windowPos.y, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetStatusText(MarkerStatusText(g_markerRect, false).c_str());
  bool& moved = which_ == Marker::kLeft ? g_leftMoved : g_rightMoved;
  // The first real move of either marker means the markers are no longer parked.
  if (!moved) {
    moved = true;
    g_markersParked = false;
  }
}

void CornerMarker::Release() {
  g_markerDrag = false;
  dragging_ = false;
  ReleaseCapture();
  if (which_ == Marker::kLeft) {
    // Nothing to commit while the lower-right corner has not been placed.
    if (g_markerRect.right > 0 && g_markerRect.bottom > 0) {
      CommitMarkerRect();
      DrawRegionFrame();
      SetStatusText(MarkerStatusText(g_markerRect, false).c_str());
    }
  } else {
    // The right marker's release shows the rectangle in parentheses, before committing it.
    SetStatusText(MarkerStatusText(g_markerRect, true).c_str());
    CommitMarkerRect();
    DrawRegionFrame();
  }
}

void CornerMarker::OnDestroyed() {
  // Both globals are checked, so whichever one points at this marker is cleared before it deletes
  // itself.
  if (g_leftDlg == this) g_leftDlg = nullptr;
  if (g_rightDlg == this) g_rightDlg = nullptr;
  delete this;
}
