#include "recorder/engine/capture_region.h"

namespace {
int32_t SnapToEight(int32_t from, int32_t to) {
  int64_t w = int64_t(to) - from;  // 64-bit: extreme coordinates must not overflow
  w = (w / 8) * 8;                 // division truncates toward zero
  return int32_t(from + w);
}
}  // namespace

void SnapRegion(CaptureRegion& r) {
  r.xRight = SnapToEight(r.xLeft, r.xRight);
  r.yBottom = SnapToEight(r.yTop, r.yBottom);
}
