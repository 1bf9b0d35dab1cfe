/*
 * Manages the capture-region windows: two corner markers, the region frame (one mark window, or
 * four frame edges on version 6.0) and the instruction strip, each held in a global pointer. A
 * creator whose window fails clears the pointer before deleting the object, so a non-null pointer
 * means a created window. Showing the markers starts from the stored region, and placing them
 * after a pick starts from the marker rectangle.
 */
#include "recorder/region/region_services.h"

#include "recorder/app/panel_services.h"
#include "recorder/app/main_frame.h"
#include "recorder/engine/capture_source_config.h"
#include "recorder/engine/recording_control.h"
#include "recorder/region/corner_markers.h"
#include "recorder/region/frame_windows.h"
#include "recorder/region/picker_state.h"
#include "recorder/region/region_state.h"

namespace {

const char kMarkerInstructions[] =
    "Move the left marker then the right marker to the upper/lower corners of the window you'd "
    "like to capture.";
const char kPickerInstructions[] =
    "Move the marker over the window you'd like to capture, then release the mouse.";

// The marker text is shown once per run.
bool g_markerInstructionsShown = false;

// A marker whose dialog was never created is skipped.
void MoveMarkersTo(const PixelRect& r) {
  if (g_leftDlg) g_leftDlg->MoveTopmost(MarkerScreenPosition(Marker::kLeft, r));
  if (g_rightDlg) g_rightDlg->MoveTopmost(MarkerScreenPosition(Marker::kRight, r));
}

// Any open frame is closed first, and on failure the pointer is cleared before the delete.
void CreateMarkWindow() {
  CloseRegionFrame();
  auto* w = new MarkWindow();
  g_markWindow = w;
  if (!w->CreateModeless(g_mainFrame)) {
    g_markWindow = nullptr;
    delete w;
  }
}

}  // namespace

void CommitMarkerRect() {
  g_region = {g_markerRect.left, g_markerRect.top, g_markerRect.right, g_markerRect.bottom};
  WriteConfiguration();  // snaps the width and height to multiples of 8 and stores them
}

void CloseRegionFrame() {
  if (g_markWindow) g_markWindow->Close();
}

void DrawRegionFrame() {
  if (PanelVersion60())
    CreateFrameEdges();
  else
    CreateMarkWindow();
}

// Old edges go first; a slot whose window failed stays null, which FrameEdgeWindow then reports.
void CreateFrameEdges() {
  CloseFrameEdges();
  EdgeBox boxes[4];
  FrameEdgeBoxes(g_markerRect, boxes);
  for (int i = 0; i < 4; ++i) {
    auto* edge = new FrameEdge(boxes[i]);
    g_frameEdges[i] = edge;
    if (!edge->CreateModeless(g_mainFrame)) {
      g_frameEdges[i] = nullptr;
      delete edge;
    }
  }
}

void CloseFrameEdges() {
  for (FrameEdge*& edge : g_frameEdges) {
    FrameEdge* e = edge;
    // The slot is cleared before DestroyWindow because the edge deletes itself during that call.
    edge = nullptr;
    if (e && e->hwnd()) DestroyWindow(e->hwnd());  // the edge deletes itself
  }
  // The panel is repainted even when no edge was open.
  RepaintPanel();
}

// Only a missing marker is created, so repeated calls are harmless; a failed one stays null and is
// tried again next call.
void CreateCornerMarkers(HWND panel) {
  if (!g_leftDlg) {
    g_leftDlg = new LeftDlg();
    if (!g_leftDlg->CreateModeless(panel)) {
      delete g_leftDlg;
      g_leftDlg = nullptr;
    }
  }
  if (!g_rightDlg) {
    g_rightDlg = new RightDlg();
    if (!g_rightDlg->CreateModeless(panel)) {
      delete g_rightDlg;
      g_rightDlg = nullptr;
    }
  }
}

void ParkCornerMarkers() {
  // While a recording is paused nothing happens: picker, edges and flags stay as they are.
  if (RecordingPausedForPark()) return;
  if (HWND panel = PanelWindow()) {
    RECT p = {}, c = {};
    GetWindowRect(panel, &p);
    GetClientRect(panel, &c);
    // c.right and c.bottom are the client width and height, since a client rectangle starts at
    // 0,0.
    const PixelRect P{p.left, p.top, p.right, p.bottom};
    if (g_leftDlg)
      g_leftDlg->MoveTopmost(MarkerParkPosition(Marker::kLeft, P, c.right, c.bottom));
    if (g_rightDlg)
      g_rightDlg->MoveTopmost(MarkerParkPosition(Marker::kRight, P, c.right, c.bottom));
  }
  // Whether or not a panel exists, any pick and outline end here.
  ClosePickerWindow();
  CloseFrameEdges();
  g_pickerActive = false;
  SetPanelImage(PanelImage::kGetWindow, SkinImage::kGetWindow);
  g_pickerPressed = false;
}

void ToggleShowMarkers() {
  g_pickerPressed = false;
  g_leftMoved = g_rightMoved = false;
  CloseRegionFrame();
  // Uncommitted edits are dropped: the markers restart from the stored region.
  g_markerRect = RegionAsRect(g_region);
  if (!g_markersParked) {  // out on the screen: bring them home
    CloseInstructions();
    g_markersParked = true;
    ParkCornerMarkers();
    SetPanelImage(PanelImage::kShowMarkers, SkinImage::kShowMarkers);
    RepaintPanelImage(PanelImage::kShowMarkers);
    CloseFrameEdges();
    return;
  }
  // Shown at most once per run, and not while a strip is already open.
  if (!g_markInfoDlg && !g_markerInstructionsShown) {
    g_markerInstructionsShown = true;
    ShowInstructions(InstructionText::kMarkers);
  }
  g_markersParked = false;
  MoveMarkersTo(g_markerRect);
  // During a recording the markers move but no frame is drawn.
  if (!RecordingActive()) DrawRegionFrame();
  SetPanelImage(PanelImage::kShowMarkers, SkinImage::kHome);
}

void PlaceMarkers() {
  g_leftMoved = g_rightMoved = false;
  CloseRegionFrame();
  SetPanelImage(PanelImage::kShowMarkers, SkinImage::kShowMarkers);
  g_markersParked = false;
  RepaintPanelImage(PanelImage::kShowMarkers);
  const PixelRect desktop{g_desktopRect.left, g_desktopRect.top, g_desktopRect.right,
                          g_desktopRect.bottom};
  // The rectangle is kept kPickerMargin, 6 pixels (half a marker), inside the desktop before the
  // markers go to its corners.
  g_markerRect = ClampIntoDesktop(g_markerRect, desktop, kPickerMargin);
  MoveMarkersTo(g_markerRect);
  // Unlike DrawRegionFrame, a running recording also gets the four edges instead of the mark
  // window.
  if (!PanelVersion60() && !RecordingActive())
    CreateMarkWindow();
  else
    CreateFrameEdges();
  SetPanelImage(PanelImage::kShowMarkers, SkinImage::kHome);
}

void SetCornerMarkersVisible(bool visible) {
  for (CornerMarker* m : {g_leftDlg, g_rightDlg})
    if (m && m->hwnd()) ShowWindow(m->hwnd(), visible ? SW_SHOWNA : SW_HIDE);
}

void ShowInstructions(InstructionText text) {
  // An open strip is destroyed first, so at most one exists.
  CloseInstructions();
  auto* dlg = new MarkInfoDlg(text == InstructionText::kMarkers ? kMarkerInstructions
                                                                : kPickerInstructions);
  g_markInfoDlg = dlg;
  if (!dlg->CreateModeless(g_mainFrame)) {
    g_markInfoDlg = nullptr;
    delete dlg;
  }
}

void CloseInstructions() {
  if (g_markInfoDlg && g_markInfoDlg->hwnd()) DestroyWindow(g_markInfoDlg->hwnd());
  g_markInfoDlg = nullptr;
}

bool InstructionsOpen() { return g_markInfoDlg != nullptr; }

HWND LeftMarkerWindow() { return g_leftDlg ? g_leftDlg->hwnd() : nullptr; }
HWND RightMarkerWindow() { return g_rightDlg ? g_rightDlg->hwnd() : nullptr; }
HWND RegionFrameWindow() { return g_markWindow ? g_markWindow->hwnd() : nullptr; }
HWND FrameEdgeWindow(int i) {
  // Any index outside 0 to 3 returns null instead of reading past the array.
  return i >= 0 && i < 4 && g_frameEdges[i] ? g_frameEdges[i]->hwnd() : nullptr;
}
HWND InstructionsWindow() { return g_markInfoDlg ? g_markInfoDlg->hwnd() : nullptr; }
