#include "recorder/region/window_picker.h"

#include <mmsystem.h>
#include <windowsx.h>

#include <cstdio>

#include "recorder/app/main_frame.h"
#include "recorder/app/panel_services.h"
#include "recorder/app/status_line.h"
#include "recorder/engine/recording_control.h"
#include "recorder/region/marker_geometry.h"
#include "recorder/region/picker_state.h"
#include "recorder/region/region_services.h"
#include "recorder/region/region_state.h"
#include "recorder/region/window_search.h"
#include "recorder/resources/resource_ids.h"
#include "recorder/settings/settings_file.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "ui/program_folder.h"
#include "ui/pump_wait.h"

namespace {

const UINT_PTR kHoverTimer = 1;
const UINT kHoverMs = 250;
const int32_t kPickerSize = kMarkerSize;
const int32_t kPickerHalf = kPickerSize / 2;

MarkWindow2* g_picker = nullptr;
// Counts the picks; a handler that waited goes on only while its pick is still the latest.
unsigned g_pickSerial = 0;
// The window the hover search last chose in this pick: the release takes it when the pointer has
// come to rest where nothing can be chosen.
PickedWindow g_hoverChoice;
// Keeps a second commit search out of one pick.
bool g_searchGuard = false;
bool g_pickerInstructionsShown = false;
// The rectangle the hover search last outlined in this pick.
PixelRect g_lastOutlined;

bool SameRect(const PixelRect& a, const PixelRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

PixelRect WindowRectOf(HWND w) {
  RECT r = {};
  GetWindowRect(w, &r);
  return {r.left, r.top, r.right, r.bottom};
}

PixelRect PanelRect() {
  HWND panel = PanelWindow();
  return panel ? WindowRectOf(panel) : PixelRect{};
}

void PlayPickSound() {
  char path[MAX_PATH + 16];
  snprintf(path, sizeof path, "%s\\sound1.wav", ProgramFolder());
  PlaySoundA(path, nullptr, SND_FILENAME | SND_ASYNC);
}

// The window a release picks: the commit search's choice, else the window the hover search chose
// in this pick if it still exists; nothing otherwise.
PickedWindow WindowToCommit(PixelPoint hot, HWND picker) {
  PickedWindow chosen = SearchWindows(PickSearch::kCommit, hot, picker);
  if (chosen.window) return chosen;
  if (g_hoverChoice.window && IsWindow(WindowOf(g_hoverChoice.window))) {
    chosen = g_hoverChoice;
    chosen.rect = WindowRectOf(WindowOf(chosen.window));
  }
  return chosen;
}

void EndPick() {
  g_pickerActive = false;
  SetPanelImage(PanelImage::kGetWindow, SkinImage::kGetWindow);
}

// The release away from the panel. Runs on after the picker window has been closed (by this
// search or by a press on the panel during one of its waits), so it touches no picker object.
void CommitSearch(PixelPoint hot, HWND picker) {
  if (g_searchGuard) return;
  g_searchGuard = true;
  g_settings.autoWnd = 1;
  const unsigned serial = g_pickSerial;
  const PickedWindow chosen = WindowToCommit(hot, picker);
  if (chosen.window) {
    PlayPickSound();
    g_markerRect = chosen.rect;
  }
  if (chosen.window && g_markerRect.right > 0 && g_markerRect.bottom > 0) {
    CommitMarkerRect();  // the window's own rectangle, parts beyond the screen included
    if (chosen.topLevel) {
      PumpWait(200);
      if (serial != g_pickSerial) return;  // a new pick started meanwhile: it owns the panel now
      HWND top = WindowOf(chosen.topLevel);
      if (IsWindow(top))
        SetWindowPos(top, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    }
    ClosePickerWindow();
    PumpWait(250);
    if (serial != g_pickSerial) return;
    PlaceMarkers();
    SetStatusText(MarkerStatusText(g_markerRect, false).c_str());
  }
  // With nothing chosen nothing is committed, and the picker still goes.
  ClosePickerWindow();
  EndPick();
}

}  // namespace

MarkWindow2::MarkWindow2() : Dialog(IDD_PICKER) {}

BOOL MarkWindow2::OnInitDialog() {
  const POINT at = PickerStartPosition();
  SetWindowPos(hwnd(), HWND_TOPMOST, at.x, at.y, kPickerSize, kPickerSize, SWP_NOACTIVATE);
  static HBITMAP image = LoadBitmapA(AppInstance(), MAKEINTRESOURCEA(IDB_PICKER));
  if (HWND control = Item(IDC_PICKER_IMAGE)) SetImage(control, image);
  SetTimer(hwnd(), kHoverTimer, kHoverMs, nullptr);
  // The drag starts at once, with the pointer on the picker's corner.
  SendMessageA(hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 0));
  return FALSE;
}

bool MarkWindow2::OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result) {
  switch (msg) {
    case WM_LBUTTONDOWN:
      Press(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
      return false;  // default handling as well
    case WM_MOUSEMOVE:
      if (g_markerDrag) Follow(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
      return true;
    case WM_LBUTTONUP:
      // May end with this window closed and deleted: nothing of it is used afterwards.
      Release(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
      return false;
    case WM_TIMER:
      if (wp != kHoverTimer) break;
      if (g_markerDrag)
        HoverSearch();
      else
        CloseFrameEdges();
      return true;
  }
  return Dialog::OnMessage(msg, wp, lp, result);
}

void MarkWindow2::Press(int x, int y) {
  // Only the picker's own press, while it still stands on the panel, starts the drag.
  if (!RectInside(WindowRectOf(hwnd()), PanelRect()) || g_pickerPressed) return;
  ShowWindow(hwnd(), SW_HIDE);
  g_pickerPressed = true;
  g_markerDrag = true;
  g_dragGrab = {x, y};
  g_searchGuard = false;
  SetCapture(hwnd());
}

void MarkWindow2::Follow(int x, int y) {
  SetFocus(hwnd());
  SendMessageA(hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(0, 0));  // ignored: already pressed
  const PixelRect m = WindowRectOf(hwnd());
  // The (hidden) picker is centred on the pointer; the searches look under the pointer itself.
  const int32_t nl = m.left + (x - kPickerHalf - g_dragGrab.x);
  const int32_t nt = m.top + (y - kPickerHalf - g_dragGrab.y);
  hot_ = {m.left + x, m.top + y};
  const PixelRect p = PanelRect();
  if (InstructionsOpen() && (nl < p.left || nl > p.right || nt < p.top || nt > p.bottom))
    CloseInstructions();
  SetWindowPos(hwnd(), nullptr, nl, nt, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MarkWindow2::HoverSearch() {
  const PickedWindow chosen = SearchWindows(PickSearch::kHover, hot_, hwnd());
  if (chosen.window) {
    g_markerRect = chosen.rect;
    g_hoverChoice = chosen;
  }
  // Outlined again when the outline went meanwhile, even around the same rectangle.
  const bool outlined = FrameEdgeWindow(0) != nullptr && SameRect(g_markerRect, g_lastOutlined);
  if (g_markerRect.right > 0 && g_markerRect.bottom > 0 && !outlined) {
    CreateFrameEdges();
    g_lastOutlined = g_markerRect;
  }
}

void MarkWindow2::Release(int x, int y) {
  const PixelRect m = WindowRectOf(hwnd());
  if (RectInside(m, PanelRect()) && g_pickerPressed) {
    // Released over the panel: cancelled.
    KillTimer(hwnd(), kHoverTimer);
    const unsigned serial = g_pickSerial;
    PumpWait(200);
    // A press on the panel during the wait may have closed (and deleted) this window.
    if (serial != g_pickSerial) return;
    g_pickerPressed = false;
    g_searchGuard = false;
    g_markerDrag = false;
    ReleaseCapture();
    CloseRegionFrame();
    EndPick();
    ClosePickerWindow();
    return;
  }
  if (!g_markerDrag) return;
  const PixelPoint hot{m.left + x, m.top + y};  // the pointer's screen position
  g_markerDrag = false;
  ReleaseCapture();
  g_searchGuard = false;
  CommitSearch(hot, hwnd());
}

void MarkWindow2::OnCancel() {
  if (g_picker != this) return;
  g_pickerPressed = false;
  g_markerDrag = false;
  ReleaseCapture();
  CloseRegionFrame();
  CloseInstructions();
  EndPick();
  ClosePickerWindow();  // deletes this window
}

void MarkWindow2::OnDestroyed() {
  if (g_picker == this) g_picker = nullptr;
  delete this;
}

void ClosePickerWindow() {
  MarkWindow2* picker = g_picker;
  if (!picker) return;
  CloseFrameEdges();
  g_picker = nullptr;
  if (picker->hwnd())
    DestroyWindow(picker->hwnd());  // deletes the object
  else
    delete picker;
}

HWND PickerWindow() { return g_picker ? g_picker->hwnd() : nullptr; }

void StartOrCancelPicker() {
  if (RecordingActive()) return;
  if (g_pickerActive) {
    ClosePickerWindow();
    CloseInstructions();
    CloseFrameEdges();
    CloseRegionFrame();
    g_pickerActive = false;
    SetPanelImage(PanelImage::kGetWindow, SkinImage::kGetWindowOn);
    return;
  }
  CloseRegionFrame();
  ClosePickerWindow();
  CloseInstructions();
  PlayPickSound();
  g_pickerActive = true;
  if (!InstructionsOpen() && !g_pickerInstructionsShown) {
    g_pickerInstructionsShown = true;
    ShowInstructions(InstructionText::kPicker);
  }
  ++g_pickSerial;
  g_hoverChoice = {};
  // The last pick's outline is gone: the window under the pointer is outlined again, even the
  // one that pick ended on.
  g_lastOutlined = {};
  auto* picker = new MarkWindow2();
  g_picker = picker;
  if (!picker->CreateModeless(g_mainFrame)) {
    if (g_picker == picker) g_picker = nullptr;
    delete picker;
    EndPick();
  }
}
