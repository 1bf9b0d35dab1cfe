/*
 * Provides the windows drawn over the screen while a region is marked. `MarkWindow` covers
 * `g_markerRect` with a copy of the screen taken before it appears, adds a green outline after a
 * short settle timer, and closes on a click or on losing activation or focus; closing it commits
 * the marker rectangle. `FrameEdge` is one solid green strip of the frame, whose box comes from
 * `FrameEdgeBoxes`. `MarkInfoDlg` is a pale yellow strip of instructions directly above the panel.
 * Each window refuses activation or closes on its own terms, and each clears its global and
 * deletes itself in `OnDestroyed`.
 */
#include "recorder/region/frame_windows.h"

#include "recorder/app/panel_services.h"
#include "recorder/region/region_services.h"
#include "recorder/region/region_state.h"
#include "recorder/resources/resource_ids.h"
#include "recorder/settings/settings_window_fields.h"

MarkWindow* g_markWindow = nullptr;
FrameEdge* g_frameEdges[4] = {};
MarkInfoDlg* g_markInfoDlg = nullptr;

namespace {

// The same timer id and delay serve `MarkWindow` and `FrameEdge`, each on its own window.
const UINT_PTR kSettleTimer = 1;
const UINT kSettleMs = 100;
const COLORREF kFrameGreen = RGB(0, 255, 0);

// Handled WM_ERASEBKGND / WM_PAINT-style results of a dialog procedure.
bool Handled(HWND dialog, LRESULT value, INT_PTR& result) {
  // A dialog procedure returns a message's value through `DWLP_MSGRESULT`; a result of TRUE makes
  // the dialog manager use that value.
  SetWindowLongPtrA(dialog, DWLP_MSGRESULT, value);
  result = TRUE;
  return true;
}

void Outline(HDC dc, const POINT* points, int count, int width, COLORREF color) {
  HPEN pen = CreatePen(PS_SOLID, width, color);
  // The previous pen is selected back before the new pen is deleted, so a pen that is still
  // selected is never deleted.
  HGDIOBJ old = SelectObject(dc, pen);
  Polyline(dc, points, count);
  SelectObject(dc, old);
  DeleteObject(pen);
}

}  // namespace

// ---- MarkWindow ------------------------------------------------------------------------------

MarkWindow::MarkWindow() : Dialog(IDD_MARK_WINDOW) {}

MarkWindow::~MarkWindow() {
  if (snapshot_) DeleteObject(snapshot_);
}

BOOL MarkWindow::OnInitDialog() {
  // The settings window is hidden before the screen is copied.
  if (g_settingsWindow) ShowWindow(g_settingsWindow, SW_HIDE);
  const PixelRect& r = g_markerRect;
  // With a zero or negative width or height, no snapshot is taken, but the window is still placed
  // over the rectangle.
  width_ = r.right - r.left;
  height_ = r.bottom - r.top;
  // The window shows the screen as it was under it. A window that never paints does the same on
  // systems that keep the old contents under it; this copy does it everywhere, and survives a
  // repaint.
  if (width_ > 0 && height_ > 0) {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    snapshot_ = CreateCompatibleBitmap(screen, width_, height_);
    if (memory && snapshot_) {
      HGDIOBJ old = SelectObject(memory, snapshot_);
      BitBlt(memory, 0, 0, width_, height_, screen, r.left, r.top, SRCCOPY);
      // Recorded only when the copy was actually made, together with the bitmap it describes.
      snapshotAt_ = {r.left, r.top};
      SelectObject(memory, old);
    }
    if (memory) DeleteDC(memory);
    ReleaseDC(nullptr, screen);
  }
  SetWindowPos(hwnd(), HWND_TOPMOST, r.left, r.top, width_, height_, 0);
  SetForegroundWindow(hwnd());
  SetFocus(hwnd());
  // The outline waits for the timer, which gives the window time to appear before anything is
  // drawn on it.
  SetTimer(hwnd(), kSettleTimer, kSettleMs, nullptr);
  return FALSE;
}

// Draws a 5-pixel green border with a 1-pixel black line inside it. For a 200 x 100 client area,
// the black rectangle runs from (4,4) to (195,95).
void MarkWindow::DrawOutline(HDC dc) {
  RECT c = {};
  GetClientRect(hwnd(), &c);
  const int W = c.right, H = c.bottom;
  const POINT green[] = {{0, 0}, {W, 0}, {W, H}, {0, H}, {0, 0}};
  Outline(dc, green, 5, 5, kFrameGreen);
  const POINT black[] = {{4, 4}, {W - 5, 4}, {W - 5, H - 5}, {4, H - 5}, {4, 4}};
  Outline(dc, black, 5, 1, RGB(0, 0, 0));
}

bool MarkWindow::OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result) {
  switch (msg) {
    case WM_ERASEBKGND:
      return Handled(hwnd(), 1, result);  // the inside is never erased
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd(), &ps);
      if (snapshot_) {
        // The client area starts inside the thin border.
        POINT origin = {0, 0};
        ClientToScreen(hwnd(), &origin);
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, snapshot_);
        // The source offset is the client origin minus the snapshot's start. For a client area at
        // (101,101) on a snapshot taken at (100,100), the copy starts at (1,1) in the bitmap.
        BitBlt(dc, 0, 0, width_, height_, memory, origin.x - snapshotAt_.x,
               origin.y - snapshotAt_.y, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
      }
      // The outline is repainted only once the timer has fired.
      if (outlined_) DrawOutline(dc);
      EndPaint(hwnd(), &ps);
      return Handled(hwnd(), 0, result);
    }
    case WM_TIMER:
      if (wp != kSettleTimer) break;
      // Killed on its first tick, so the outline is drawn once by the timer and afterwards only by
      // repaints.
      KillTimer(hwnd(), kSettleTimer);
      if (HDC dc = GetDC(hwnd())) {
        DrawOutline(dc);
        ReleaseDC(hwnd(), dc);
      }
      outlined_ = true;
      return true;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
      Close();
      return true;
    case WM_ACTIVATE:
      // Returns false so the default handling of activation still runs.
      if (LOWORD(wp) == WA_INACTIVE) Close();
      return false;
    case WM_KILLFOCUS:
      Close();
      return false;
  }
  return Dialog::OnMessage(msg, wp, lp, result);
}

void MarkWindow::Close() {
  if (closing_) return;  // destroying the window deactivates it: that must not close it again
  closing_ = true;
  if (g_markWindow == this) g_markWindow = nullptr;
  // The pointer is cleared first: committing may run code that asks whether a frame is open.
  if (HWND h = hwnd()) DestroyWindow(h);  // deletes this object
  CommitMarkerRect();
}

void MarkWindow::OnDestroyed() {
  // Also cleared here, for a window destroyed without going through `Close`.
  if (g_markWindow == this) g_markWindow = nullptr;
  delete this;
}

// ---- FrameEdge -------------------------------------------------------------------------------

FrameEdge::FrameEdge(const EdgeBox& box) : Dialog(IDD_FRAME_EDGE), box_(box) {}

BOOL FrameEdge::OnInitDialog() {
  // Placed and sized from its `EdgeBox`, topmost, without activation.
  SetWindowPos(hwnd(), HWND_TOPMOST, box_.x, box_.y, box_.w, box_.h, SWP_NOACTIVATE);
  SetTimer(hwnd(), kSettleTimer, kSettleMs, nullptr);
  ShowWindow(hwnd(), SW_SHOWNA);
  return FALSE;
}

bool FrameEdge::OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result) {
  switch (msg) {
    case WM_ERASEBKGND: {
      // Green from the start: an edge is only ever its outline.
      RECT c;
      GetClientRect(hwnd(), &c);
      HBRUSH green = CreateSolidBrush(kFrameGreen);
      // For WM_ERASEBKGND, `wp` is the device context to erase.
      FillRect(reinterpret_cast<HDC>(wp), &c, green);
      DeleteObject(green);
      return Handled(hwnd(), 1, result);
    }
    case WM_TIMER: {
      if (wp != kSettleTimer) break;
      KillTimer(hwnd(), kSettleTimer);
      RECT c;
      GetClientRect(hwnd(), &c);
      const POINT outline[] = {{0, 0}, {c.right, 0}, {c.right, c.bottom}, {0, c.bottom}, {0, 0}};
      if (HDC dc = GetDC(hwnd())) {
        // Traces the edge's border in the frame thickness once, after the settle delay.
        Outline(dc, outline, 5, kFrameEdgeThickness, kFrameGreen);
        ReleaseDC(hwnd(), dc);
      }
      return true;
    }
    case WM_MOUSEACTIVATE:
      // A click on an edge does not take activation from the window that has it.
      return Handled(hwnd(), MA_NOACTIVATE, result);
  }
  return Dialog::OnMessage(msg, wp, lp, result);
}

// ---- MarkInfoDlg -----------------------------------------------------------------------------

MarkInfoDlg::MarkInfoDlg(const char* text) : Dialog(IDD_INSTRUCTIONS), text_(text) {}

BOOL MarkInfoDlg::OnInitDialog() {
  HWND textControl = Item(IDC_INSTRUCTION_TEXT);
  RECT c = {};
  if (textControl) GetClientRect(textControl, &c);
  // The strip's height is the text control's client height, or 0 when there is no such control.
  const int H = c.bottom;
  if (HWND panel = PanelWindow()) {
    RECT p;
    GetWindowRect(panel, &p);
    // The strip is the panel's width minus 3 and sits with its bottom at the panel's top.
    const int width = p.right - p.left - 3;
    SetWindowPos(hwnd(), nullptr, p.left, p.top - H, width, H, SWP_NOZORDER | SWP_NOACTIVATE);
    // The text spans the whole strip.
    if (textControl) SetWindowPos(textControl, nullptr, 0, 0, width, H, SWP_NOZORDER);
  }
  SetItemText(IDC_INSTRUCTION_TEXT, text_);
  ShowWindow(hwnd(), SW_SHOWNA);
  return FALSE;
}

bool MarkInfoDlg::OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result) {
  // Created once and reused for every paint of the strip.
  static HBRUSH note = CreateSolidBrush(RGB(255, 248, 208));
  switch (msg) {
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORDLG:
      SetTextColor(reinterpret_cast<HDC>(wp), RGB(40, 40, 40));
      SetBkColor(reinterpret_cast<HDC>(wp), RGB(255, 248, 208));
      // The colour messages are an exception: a dialog procedure returns their brush directly as
      // its result, not through `DWLP_MSGRESULT`.
      result = reinterpret_cast<INT_PTR>(note);
      return true;
    case WM_MOUSEACTIVATE:
      return Handled(hwnd(), MA_NOACTIVATE, result);
  }
  return Dialog::OnMessage(msg, wp, lp, result);
}

// Esc closes the strip; Enter is ignored.
void MarkInfoDlg::OnCancel() { End(IDCANCEL); }

void MarkInfoDlg::OnDestroyed() {
  if (g_markInfoDlg == this) g_markInfoDlg = nullptr;
  delete this;
}
