/*
 * Holds the marker geometry, separate from any windows: where each marker parks on the panel,
 * where it sits relative to a rectangle, how a drag moves it and changes the marked corner,
 * clamping to the desktop, the boxes of the four frame edges, and the status text. Each sum is
 * taken in 64 bits and brought back to 32 bits by `Fit`, so extreme inputs saturate instead of
 * wrapping. `DragMarker` writes the result into the caller's rectangle; the other functions return
 * new values.
 */
#include "recorder/region/marker_geometry.h"

#include <algorithm>
#include <cstdio>

namespace {

// Screen coordinates come from 32-bit window rectangles; sums are taken in 64 bits and brought
// back into range so that no input can overflow.
int32_t Fit(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

// For example, with w 300 and h 90 the left marker parks 20 pixels in from the panel's left edge
// and the right marker 50; both sit 30 pixels down.
PixelPoint MarkerParkPosition(Marker m, const PixelRect& panel, int32_t w, int32_t h) {
  const int32_t dx = m == Marker::kLeft ? w / 15 : w / 6;
  return {Fit(int64_t(panel.left) + dx), Fit(int64_t(panel.top) + h / 3)};
}

// The left marker sits just outside the rectangle's top-left corner, so its own bottom-right
// corner touches it; the right marker's top-left corner is the rectangle's bottom-right corner.
PixelPoint MarkerScreenPosition(Marker m, const PixelRect& r) {
  if (m == Marker::kLeft)
    return {Fit(int64_t(r.left) - kMarkerSize), Fit(int64_t(r.top) - kMarkerSize)};
  return {r.right, r.bottom};
}

MarkerMove DragMarker(Marker m, const PixelRect& M, PixelPoint cursor, PixelPoint grab,
                      bool autoWnd, PixelRect& r) {
  // The marker window moves by the cursor's offset from the grab point, which keeps the grab point
  // under the cursor.
  const int64_t dx = int64_t(cursor.x) - grab.x, dy = int64_t(cursor.y) - grab.y;
  const int64_t nl = M.left + dx, nt = M.top + dy, nr = M.right + dx, nb = M.bottom + dy;
  if (!autoWnd) {
    // Without auto-window mode, a move is refused (`accepted` false, `r` unchanged) when it would
    // bring the corner closer than `kMinMarkerDistance` to the other corner, but only once that
    // other corner has been placed.
    if (m == Marker::kLeft && r.right > kMinMarkerDistance && r.bottom > kMinMarkerDistance &&
        (nr > int64_t(r.right) - kMinMarkerDistance || nb > int64_t(r.bottom) - kMinMarkerDistance))
      return {};
    if (m == Marker::kRight && r.left > 0 && r.top > 0 &&
        (nl < int64_t(r.left) + kMinMarkerDistance || nt < int64_t(r.top) + kMinMarkerDistance))
      return {};
  }
  // Moving M = {100,100,112,112} with grab (5,5) to cursor (8,3) gives dx 3 and dy -2. For the
  // left marker, `r.left` becomes 115 and `r.top` 110, and the window moves to (103,98).
  if (m == Marker::kLeft) {
    r.left = Fit(nr);
    r.top = Fit(nb);
  } else {
    r.right = Fit(nl);
    r.bottom = Fit(nt);
  }
  return {true, {Fit(nl), Fit(nt)}};
}

PixelRect ClampIntoDesktop(PixelRect r, const PixelRect& d, int32_t m) {
  // The left and top edges are kept at least `m` from 0 (not from `d.left`). The right and bottom
  // edges are pulled back to `m` inside the desktop's edge: with `d.right` 1920 and `m` 4, a right
  // edge of 1918 becomes 1916.
  r.left = std::max(r.left, m);
  r.top = std::max(r.top, m);
  if (int64_t(r.right) >= int64_t(d.right) - m) r.right = Fit(int64_t(d.right) - m);
  if (int64_t(r.bottom) >= int64_t(d.bottom) - m) r.bottom = Fit(int64_t(d.bottom) - m);
  return r;
}

void FrameEdgeBoxes(const PixelRect& r, EdgeBox out[4]) {
  // Each side box is the rectangle's full height and each top or bottom box its full width, all of
  // thickness `kFrameEdgeThickness`.
  const int32_t w = Fit(int64_t(r.right) - r.left), h = Fit(int64_t(r.bottom) - r.top);
  const int32_t t = kFrameEdgeThickness;
  out[0] = {r.left, r.top, t, h};                                   // left side
  out[1] = {Fit(int64_t(r.right) - t), r.top, t, h};               // right side
  out[2] = {r.left, r.top, w, t};                                   // top
  out[3] = {r.left, Fit(int64_t(r.bottom) - t), w, t};             // bottom
}

std::string MarkerStatusText(const PixelRect& r, bool parenthesised) {
  // 64 bytes hold four of the widest 32-bit values, their commas and the parentheses.
  char text[64];
  snprintf(text, sizeof text, parenthesised ? "(%d,%d,%d,%d)" : "%d,%d,%d,%d", int(r.left),
           int(r.top), int(r.right), int(r.bottom));
  return text;
}
