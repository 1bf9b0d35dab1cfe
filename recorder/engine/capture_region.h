// The capture region: screen coordinates, right and bottom exclusive.
#pragma once
#include <cstdint>

struct CaptureRegion {
  int32_t xLeft = 0, yTop = 0, xRight = 0, yBottom = 0;
};

// The capture source wants width and height in multiples of 8: both shrink toward zero, so a
// negative width keeps its sign. Left and top stay where they are.
void SnapRegion(CaptureRegion& r);
