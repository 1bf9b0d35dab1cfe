/*
 * Checks that SnapRegion leaves the left and top edges alone and moves the right and bottom edges
 * so width and height become multiples of 8, rounded toward zero.
 */
#include <gtest/gtest.h>

#include <climits>

#include "recorder/engine/capture_region.h"

TEST(CaptureRegion, SnapsWidthAndHeightTowardZero) {
  // Worked cases: 1023 wide becomes 1016; 17-10=7 becomes 0 so right equals left; 87-100=-13
  // becomes -8, so right is 92; the full int span, 4294967295 wide, becomes 4294967288, so right
  // ends at INT_MAX-7.
  struct Case { CaptureRegion in, out; } cases[] = {
      {{0, 0, 1023, 767}, {0, 0, 1016, 760}},
      {{10, 10, 17, 17}, {10, 10, 10, 10}},
      {{100, 50, 87, 37}, {100, 50, 92, 42}},      // negative sizes keep their sign
      {{0, 0, 1366, 768}, {0, 0, 1360, 768}},
      {{-5, -3, 11, 13}, {-5, -3, 11, 13}},         // already multiples of 8
      {{200, 200, 600, 600}, {200, 200, 600, 600}},
      {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {INT_MIN, INT_MIN, INT_MAX - 7, INT_MAX - 7}},
  };
  for (auto& c : cases) {
    CaptureRegion r = c.in;
    SnapRegion(r);
    EXPECT_EQ(r.xLeft, c.out.xLeft);
    EXPECT_EQ(r.yTop, c.out.yTop);
    EXPECT_EQ(r.xRight, c.out.xRight) << c.in.xLeft << ".." << c.in.xRight;
    EXPECT_EQ(r.yBottom, c.out.yBottom) << c.in.yTop << ".." << c.in.yBottom;
  }
}
