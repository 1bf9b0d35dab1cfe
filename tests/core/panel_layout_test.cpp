/*
 * Checks the panel's fixed pixel geometry through pure functions: which clickable area a client
 * point hits, where the left level meter sits, how a level becomes a capped bar height, the points
 * of one drawn meter, and where the panel first appears. Each expectation is an exact coordinate,
 * so moving any drawn element means updating these numbers.
 */
#include <gtest/gtest.h>

#include "recorder/app/panel_layout.h"

namespace {

// Points sit one step inside and one step outside each area's edges. Areas overlap, so the
// expected value is the area PanelAreaAt reports first; (60,60) falls in the marker area, and
// negative points hit nothing.
TEST(PanelAreas, FirstMatchingAreaInTheirOrder) {
  struct Case { int x, y; PanelArea area; } cases[] = {
      // Inclusive areas include their bounds.
      {240, 45, PanelArea::kSettings}, {320, 60, PanelArea::kSettings},
      {239, 50, PanelArea::kNone}, {240, 61, PanelArea::kNone},
      {240, 75, PanelArea::kGetWindow}, {320, 100, PanelArea::kGetWindow},
      {312, 142, PanelArea::kHelp}, {327, 157, PanelArea::kHelp}, {328, 157, PanelArea::kNone},
      {8, 110, PanelArea::kRecord}, {53, 157, PanelArea::kRecord}, {54, 120, PanelArea::kNone},
      {60, 140, PanelArea::kStop}, {80, 165, PanelArea::kStop},
      {79, 150, PanelArea::kStop},       // Stop is tested before Play, which also covers it
      {78, 139, PanelArea::kPlayPause}, {81, 150, PanelArea::kPlayPause},
      {123, 157, PanelArea::kPlayPause},
      {148, 111, PanelArea::kView}, {193, 158, PanelArea::kView}, {148, 110, PanelArea::kNone},
      {10, 37, PanelArea::kShowMarkers}, {180, 105, PanelArea::kShowMarkers},
      {60, 60, PanelArea::kShowMarkers}, {181, 60, PanelArea::kNone},
      // Minimize and Exit exclude their bounds: a press on them drags the panel.
      {286, 6, PanelArea::kMinimize}, {302, 23, PanelArea::kMinimize},
      {285, 15, PanelArea::kNone}, {303, 15, PanelArea::kNone},
      {295, 5, PanelArea::kNone}, {295, 24, PanelArea::kNone},
      {308, 6, PanelArea::kExit}, {327, 23, PanelArea::kExit},
      {307, 15, PanelArea::kNone}, {328, 15, PanelArea::kNone},
      {315, 5, PanelArea::kNone}, {315, 24, PanelArea::kNone},
      {0, 0, PanelArea::kNone}, {200, 20, PanelArea::kNone}, {-5, -5, PanelArea::kNone},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PanelAreaAt(c.x, c.y), c.area) << "(" << c.x << "," << c.y << ")";
}

// A client at 0,0 with the full panel size puts the origin at (193,38); a left edge of 5 adds 5 /
// 2 = 2.
TEST(LevelMeters, OriginOfThePanel) {
  PixelPoint o = LeftMeterOrigin({0, 0, kPanelWidth, kPanelHeight});
  EXPECT_EQ(o.x, 193);
  EXPECT_EQ(o.y, 38);
  // The client's left half moves the origin; integer halves.
  o = LeftMeterOrigin({5, 0, 333, 163});
  EXPECT_EQ(o.x, 193 + 2);
}

// Levels of 78 and above give the cap of 60, and 77 gives 59. Negative levels give negative
// heights, INT32_MAX stays at the cap and INT32_MIN gives kMeterBarFloor.
TEST(LevelMeters, BarHeightIsCappedAt60WithoutLowerBound) {
  struct Case { int level, height; } cases[] = {
      {0, 0}, {1, 0}, {2, 1}, {77, 59}, {78, 60}, {88, 60}, {1000, 60}, {-88, -68},
      {INT32_MAX, 60}, {INT32_MIN, kMeterBarFloor},
  };
  for (const auto& c : cases) EXPECT_EQ(MeterBarHeight(c.level), c.height) << c.level;
}

// The outline's fifth point repeats the first to close it. The bar top is origin.y - height + 66
// and the mark sits three pixels above it, so a full meter tops out at 44 and an empty one at 104.
TEST(LevelMeters, ShapesOfAFullAndAnEmptyMeter) {
  const PixelPoint o{193, 38};
  MeterShape full = MeterShapeAt(o, 78);
  EXPECT_EQ(full.outline[0].x, 193);
  EXPECT_EQ(full.outline[0].y, 38);
  EXPECT_EQ(full.outline[1].y, 106);
  EXPECT_EQ(full.outline[2].x, 205);
  EXPECT_EQ(full.outline[3].y, 38);
  EXPECT_EQ(full.outline[4].x, full.outline[0].x);
  EXPECT_EQ(full.outline[4].y, full.outline[0].y);
  EXPECT_EQ(full.wellFrom.x, 199);
  EXPECT_EQ(full.wellFrom.y, 102);
  EXPECT_EQ(full.wellTo.x, 201);
  EXPECT_EQ(full.wellTo.y, 44);
  EXPECT_EQ(full.barFrom.y, 102);
  EXPECT_EQ(full.barTo.y, 38 - 60 + 66);
  EXPECT_EQ(full.markFrom.x, 195);
  EXPECT_EQ(full.markTo.x, 203);
  EXPECT_EQ(full.markFrom.y, 38 - 60 + 63);

  MeterShape empty = MeterShapeAt(o, 0);
  EXPECT_EQ(empty.barTo.y, 104);
  EXPECT_EQ(empty.markFrom.y, 101);
  EXPECT_EQ(MeterShapeAt(o, 77).markTo.y, 38 - 59 + 63);
}

// The panel keeps 30 pixels from the desktop's right edge and 100 from its bottom; a desktop
// spanning -1920 to 0 gives 0 - 300 - 30 = -330.
TEST(PanelPlacement, LowerRightOfTheDesktop) {
  PixelPoint p = PanelStartPosition({0, 0, 1280, 1024}, kPanelWidth, kPanelHeight);
  EXPECT_EQ(p.x, 1280 - 333 - 30);
  EXPECT_EQ(p.y, 1024 - 163 - 100);
  p = PanelStartPosition({-1920, 0, 0, 1080}, 300, 150);
  EXPECT_EQ(p.x, -330);
  EXPECT_EQ(p.y, 830);
}

}  // namespace
