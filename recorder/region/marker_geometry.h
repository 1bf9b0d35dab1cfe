// Geometry of the corner markers and the region frame, without any Windows call.
#pragma once
#include <cstdint>
#include <string>

#include "recorder/app/panel_layout.h"

constexpr int32_t kMarkerSize = 12;          // the markers are 12 x 12 windows
constexpr int32_t kFrameEdgeThickness = 4;
constexpr int32_t kMinMarkerDistance = 10;
constexpr int32_t kPickerMargin = kMarkerSize / 2;

enum class Marker { kLeft, kRight };

// Where a marker rests on the panel: a fifteenth (left) or a sixth (right) of the client width in
// from the panel window's left edge, a third of the client height down.
PixelPoint MarkerParkPosition(Marker m, const PixelRect& panelWindow, int32_t clientWidth,
                              int32_t clientHeight);

// Where a marker stands on the screen for the marker rectangle: the left marker's lower-right
// corner is the rectangle's upper-left corner; the right marker's upper-left corner is the
// rectangle's lower-right corner.
PixelPoint MarkerScreenPosition(Marker m, const PixelRect& markerRect);

// One mouse move while a marker is dragged. markerWindow is the marker's window rectangle, cursor
// and grab are in the marker's client coordinates. When the move keeps the minimum distance (or
// autoWnd lifts it) the marker rectangle takes the new corner and the marker's new top-left is
// returned; otherwise nothing changes.
struct MarkerMove {
  bool accepted = false;
  PixelPoint windowPos;
};
MarkerMove DragMarker(Marker m, const PixelRect& markerWindow, PixelPoint cursor, PixelPoint grab,
                      bool autoWnd, PixelRect& markerRect);

// After a window was picked: the rectangle kept margin pixels inside the desktop.
PixelRect ClampIntoDesktop(PixelRect r, const PixelRect& desktop, int32_t margin);

// The four frame edges of a rectangle, as x, y, width and height: left, right, top, bottom.
struct EdgeBox {
  int32_t x, y, w, h;
};
void FrameEdgeBoxes(const PixelRect& r, EdgeBox out[4]);

// Status texts: "l,t,r,b", or "(l,t,r,b)" after the right marker was released.
std::string MarkerStatusText(const PixelRect& r, bool parenthesised);
