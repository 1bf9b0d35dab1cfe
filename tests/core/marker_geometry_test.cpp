#include <gtest/gtest.h>

#include <climits>

#include "recorder/engine/capture_region.h"
#include "recorder/region/marker_geometry.h"

namespace {

bool operator==(const PixelRect& a, const PixelRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(Markers, RestOnThePanelsLeftField) {
  const PixelRect panel{900, 700, 900 + kPanelWidth, 700 + kPanelHeight};
  PixelPoint l = MarkerParkPosition(Marker::kLeft, panel, kPanelWidth, kPanelHeight);
  PixelPoint r = MarkerParkPosition(Marker::kRight, panel, kPanelWidth, kPanelHeight);
  EXPECT_EQ(l.x - panel.left, 22);
  EXPECT_EQ(l.y - panel.top, 54);
  EXPECT_EQ(r.x - panel.left, 55);
  EXPECT_EQ(r.y - panel.top, 54);
}

TEST(Markers, StandOnTheRegionsCorners) {
  const PixelRect region{100, 100, 500, 400};
  PixelPoint l = MarkerScreenPosition(Marker::kLeft, region);
  PixelPoint r = MarkerScreenPosition(Marker::kRight, region);
  EXPECT_EQ(l.x, 88);
  EXPECT_EQ(l.y, 88);
  EXPECT_EQ(r.x, 500);
  EXPECT_EQ(r.y, 400);
}

// A marker window 12 x 12 at (x, y).
PixelRect At(int x, int y) { return {x, y, x + kMarkerSize, y + kMarkerSize}; }

TEST(Markers, LeftDragToACornerThenStoreSnapsTheRegion) {
  PixelRect rect{100, 100, 500, 400};
  const PixelPoint grab{5, 5};
  // The marker stands at (88, 88); move it so that its lower-right corner is (200, 150).
  MarkerMove mv = DragMarker(Marker::kLeft, At(88, 88), {5 + 100, 5 + 50}, grab, false, rect);
  ASSERT_TRUE(mv.accepted);
  EXPECT_EQ(mv.windowPos.x, 188);
  EXPECT_EQ(mv.windowPos.y, 138);
  EXPECT_TRUE(rect == (PixelRect{200, 150, 500, 400}));
  EXPECT_EQ(MarkerStatusText(rect, false), "200,150,500,400");
  CaptureRegion region{rect.left, rect.top, rect.right, rect.bottom};
  SnapRegion(region);
  EXPECT_EQ(region.xRight, 496);
  EXPECT_EQ(region.yBottom, 398);
}

TEST(Markers, MinimumDistanceUnlessAWindowWasPicked) {
  struct Case {
    Marker m;
    PixelRect window;      // where the marker stands
    PixelPoint cursor;     // client position of the move, grab (0, 0)
    bool autoWnd;
    bool accepted;
  } cases[] = {
      // Left marker: its corner may come to 10 pixels of the right corner, not nearer.
      {Marker::kLeft, At(88, 88), {490 - 100, 10}, false, true},       // nr == right - 10
      {Marker::kLeft, At(88, 88), {491 - 100, 10}, false, false},      // nr > right - 10
      {Marker::kLeft, At(88, 88), {10, 391 - 100}, false, false},      // nb > bottom - 10
      {Marker::kLeft, At(88, 88), {600, 600}, true, true},             // AutoWnd: even past it
      // Right marker: its corner may come to 10 pixels of the left corner, not nearer.
      {Marker::kRight, At(500, 400), {110 - 500, 0}, false, true},     // nl == left + 10
      {Marker::kRight, At(500, 400), {109 - 500, 0}, false, false},
      {Marker::kRight, At(500, 400), {0, 109 - 400}, false, false},
      {Marker::kRight, At(500, 400), {-450, -350}, true, true},
  };
  for (const auto& c : cases) {
    PixelRect rect{100, 100, 500, 400};
    const PixelRect before = rect;
    MarkerMove mv = DragMarker(c.m, c.window, c.cursor, {0, 0}, c.autoWnd, rect);
    EXPECT_EQ(mv.accepted, c.accepted) << c.cursor.x << "," << c.cursor.y;
    if (!c.accepted) EXPECT_TRUE(rect == before);
  }
}

TEST(Markers, DistanceRuleNeedsAPlacedCorner) {
  // At start the marker rectangle is empty: the left marker moves freely, the rectangle takes
  // its corner.
  PixelRect rect{};
  MarkerMove mv = DragMarker(Marker::kLeft, At(922, 754), {-800, -600}, {0, 0}, false, rect);
  EXPECT_TRUE(mv.accepted);
  EXPECT_TRUE(rect == (PixelRect{134, 166, 0, 0}));
  // The right marker checks only while left and top are positive.
  rect = {0, 50, 400, 300};
  EXPECT_TRUE(DragMarker(Marker::kRight, At(400, 300), {-395, 0}, {0, 0}, false, rect).accepted);
  EXPECT_TRUE(rect == (PixelRect{0, 50, 5, 300}));
}

TEST(Markers, ExtremeMovesDoNotOverflow) {
  PixelRect rect{};
  MarkerMove mv = DragMarker(Marker::kLeft, At(INT_MAX - 12, INT_MAX - 12), {INT_MAX, INT_MAX},
                             {INT_MIN, INT_MIN}, true, rect);
  EXPECT_TRUE(mv.accepted);
  EXPECT_EQ(rect.left, INT_MAX);
  EXPECT_EQ(mv.windowPos.x, INT_MAX);
}

TEST(Markers, PlacedMarkersStaySixPixelsInsideTheDesktop) {
  const PixelRect desktop{0, 0, 1280, 1024};
  struct Case { PixelRect in, out; } cases[] = {
      {{-8, -8, 1288, 1000}, {6, 6, 1274, 1000}},     // a maximised window
      {{100, 100, 500, 400}, {100, 100, 500, 400}},
      {{6, 6, 1273, 1017}, {6, 6, 1273, 1017}},
      {{3, 700, 1274, 1018}, {6, 700, 1274, 1018}},  // right == D.right - 6: set to the same
  };
  for (const auto& c : cases)
    EXPECT_TRUE(ClampIntoDesktop(c.in, desktop, kPickerMargin) == c.out) << c.in.left;
}

TEST(FrameEdges, FourStripsAlongTheRectangle) {
  EdgeBox e[4];
  FrameEdgeBoxes({100, 100, 500, 400}, e);
  const EdgeBox want[4] = {{100, 100, 4, 300}, {496, 100, 4, 300}, {100, 100, 400, 4},
                           {100, 396, 400, 4}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(e[i].x, want[i].x) << i;
    EXPECT_EQ(e[i].y, want[i].y) << i;
    EXPECT_EQ(e[i].w, want[i].w) << i;
    EXPECT_EQ(e[i].h, want[i].h) << i;
  }
}

TEST(MarkerStatus, PlainOrInParentheses) {
  EXPECT_EQ(MarkerStatusText({100, 100, 300, 250}, true), "(100,100,300,250)");
  EXPECT_EQ(MarkerStatusText({-4, 0, 12, -1}, false), "-4,0,12,-1");
}

}  // namespace
