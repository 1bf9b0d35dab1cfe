// The process-wide capture region, the marker rectangle being edited, and the markers' flags.
#pragma once
#include "recorder/app/panel_layout.h"
#include "recorder/engine/capture_region.h"

extern CaptureRegion g_region;
extern bool g_fullScreen;

// The rectangle the markers (and the window picker) edit; committing copies it to g_region.
extern PixelRect g_markerRect;
// True while the markers rest on the panel (the Show Markers / Home label shows SHOW_MARKERS).
extern bool g_markersParked;
// Set by the first drag step of each marker since the last show/home toggle or marker placing.
extern bool g_leftMoved;
extern bool g_rightMoved;
// A corner marker, or the window picker, is being dragged; the grab point is in its client
// coordinates.
extern bool g_markerDrag;
extern PixelPoint g_dragGrab;

inline PixelRect RegionAsRect(const CaptureRegion& r) {
  return {r.xLeft, r.yTop, r.xRight, r.yBottom};
}
