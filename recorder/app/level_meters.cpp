/*
 * Draws the left and right level meters onto the panel through a device context taken just for
 * this drawing. The geometry comes from MeterShapeAt in the panel layout; here it is only stroked:
 * a black outline, a white well, a green bar for the level and a black mark line.
 */
#include "recorder/app/level_meters.h"

#include <algorithm>

#include "recorder/app/panel_layout.h"

namespace {

// Pens for one drawing, released on every path.
struct Pens {
  HPEN black = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HPEN white = CreatePen(PS_SOLID, 8, RGB(255, 255, 255));
  HPEN green = CreatePen(PS_SOLID, 8, RGB(141, 198, 62));
  ~Pens() {
    for (HPEN p : {black, white, green})
      if (p) DeleteObject(p);
  }
};

void Box(HDC dc, PixelPoint a, PixelPoint b) {
  Rectangle(dc, std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
}

void DrawMeter(HDC dc, const Pens& pens, PixelPoint origin, int level) {
  const MeterShape s = MeterShapeAt(origin, level);
  SelectObject(dc, pens.black);
  MoveToEx(dc, s.outline[0].x, s.outline[0].y, nullptr);
  for (int i = 1; i < 5; ++i) LineTo(dc, s.outline[i].x, s.outline[i].y);
  SelectObject(dc, pens.white);
  Box(dc, s.wellFrom, s.wellTo);
  SelectObject(dc, pens.green);
  Box(dc, s.barFrom, s.barTo);
  SelectObject(dc, pens.black);
  MoveToEx(dc, s.markFrom.x, s.markFrom.y, nullptr);
  LineTo(dc, s.markTo.x, s.markTo.y);
}

}  // namespace

void DrawLevelMeters(HWND panel, int left, int right) {
  RECT r = {};
  GetClientRect(panel, &r);
  const PixelPoint o = LeftMeterOrigin({r.left, r.top, r.right, r.bottom});
  HDC dc = GetDC(panel);
  if (!dc) return;
  Pens pens;
  // SaveDC and RestoreDC put back whatever was selected before, so the pens are no longer selected
  // when the Pens destructor deletes them after ReleaseDC.
  const int saved = SaveDC(dc);
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DrawMeter(dc, pens, o, left);
  // The right meter is the left one moved kRightMeterOffset pixels to the right.
  DrawMeter(dc, pens, {o.x + kRightMeterOffset, o.y}, right);
  RestoreDC(dc, saved);
  ReleaseDC(panel, dc);
}
