#include "recorder/app/panel_layout.h"

#include <algorithm>

namespace {

struct Area {
  PanelArea area;
  int32_t x0, y0, x1, y1;
  bool exclusive;  // the bounds themselves are outside the area
};

// Order matters: the Stop key is tested before Play / Pause, which overlaps it at x 78..80.
constexpr Area kAreas[] = {
    {PanelArea::kSettings, 240, 45, 320, 60, false},
    {PanelArea::kGetWindow, 240, 75, 320, 100, false},
    {PanelArea::kHelp, 312, 142, 327, 157, false},
    {PanelArea::kRecord, 8, 110, 53, 157, false},
    {PanelArea::kStop, 60, 140, 80, 165, false},
    {PanelArea::kPlayPause, 78, 110, 123, 157, false},
    {PanelArea::kView, 148, 111, 193, 158, false},
    {PanelArea::kShowMarkers, 10, 37, 180, 105, false},
    {PanelArea::kMinimize, 285, 5, 303, 24, true},
    {PanelArea::kExit, 307, 5, 328, 24, true},
};

bool Inside(const Area& a, int32_t x, int32_t y) {
  if (a.exclusive) return a.x0 < x && x < a.x1 && a.y0 < y && y < a.y1;
  return a.x0 <= x && x <= a.x1 && a.y0 <= y && y <= a.y1;
}

}  // namespace

PanelArea PanelAreaAt(int32_t x, int32_t y) {
  for (const Area& a : kAreas)
    if (Inside(a, x, y)) return a.area;
  return PanelArea::kNone;
}

PixelPoint LeftMeterOrigin(const PixelRect& client) {
  // x0 = trunc(right / 1.72) + left / 2, y0 = bottom / 2 - trunc(bottom / 3.75): (193, 38) for the
  // 333 x 163 panel.
  PixelPoint p;
  p.x = int32_t(double(client.right) / 1.72) + client.left / 2;
  p.y = client.bottom / 2 - int32_t(double(client.bottom) / 3.75);
  return p;
}

int32_t MeterBarHeight(int32_t level) {
  // 64-bit: a level far outside the meter's range must not overflow. A negative level draws the
  // bar below its foot; the floor only keeps the drawing coordinates within 32 bits.
  int64_t h = int64_t(68) * level / 88;
  return int32_t(std::clamp<int64_t>(h, kMeterBarFloor, 60));
}

MeterShape MeterShapeAt(PixelPoint o, int32_t level) {
  const int32_t h = MeterBarHeight(level);
  const int32_t x = o.x, y = o.y;
  MeterShape s;
  s.outline[0] = {x, y};
  s.outline[1] = {x, y + 68};
  s.outline[2] = {x + 12, y + 68};
  s.outline[3] = {x + 12, y};
  s.outline[4] = {x, y};
  s.wellFrom = {x + 6, y + 64};
  s.wellTo = {x + 8, y + 6};
  s.barFrom = {x + 6, y + 64};
  s.barTo = {x + 8, y - h + 66};
  s.markFrom = {x + 2, y - h + 63};
  s.markTo = {x + 10, y - h + 63};
  return s;
}

PixelPoint PanelStartPosition(const PixelRect& desktop, int32_t w0, int32_t h0) {
  return {desktop.right - w0 - 30, desktop.bottom - h0 - 100};
}
