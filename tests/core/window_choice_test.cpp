// The window picker's choice on synthetic desktops: top-level windows in z-order (top first),
// each with its descendants, searched as the picker's hover and commit searches do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recorder/region/window_choice.h"

namespace {

struct Child {
  WindowId id;
  PixelRect rect;
};

struct Top {
  WindowId id;
  std::string title;
  PixelRect rect;
  std::vector<Child> children = {};
  bool visible = true;
  bool minimized = false;
};

constexpr WindowId kPicker = 999999;

// Offers the desktop as the picker's searches enumerate it; stops once the choice is made.
PickedWindow Choose(PickSearch search, PixelPoint hot, const std::vector<Top>& desktop) {
  WindowChoice choice(search, hot, kPicker);
  for (const Top& t : desktop) {
    if (choice.decided()) break;
    if (!choice.TopLevel(t.id, t.visible, t.minimized, t.title, t.rect)) continue;
    for (const Child& c : t.children) choice.Descendant(c.id, c.rect);
    choice.EndRow();
  }
  return choice.result();
}

PixelRect Box(int x, int y, int w, int h) { return {x, y, x + w, y + h}; }

// A dialog at (100, 100) with a group box and a button inside it.
Top Dialog(WindowId id = 10, const char* title = "Notes") {
  return {id, title, Box(100, 100, 400, 300),
          {{11, Box(110, 130, 300, 200)}, {12, Box(140, 180, 120, 40)}}};
}

struct Case {
  const char* what;
  PickSearch search;
  PixelPoint hot;
  std::vector<Top> desktop;
  WindowId chosen;    // 0: none
  WindowId topLevel;  // the row's top-level window
};

TEST(WindowChoice, PicksTheWindowNearestUpperLeftInTheTopmostRowThatHasOne) {
  const auto H = PickSearch::kHover, C = PickSearch::kCommit;
  const Case cases[] = {
      {"a button before its group box and dialog", H, {150, 190}, {Dialog()}, 12, 10},
      {"the same at the release", C, {150, 190}, {Dialog()}, 12, 10},
      {"the group box around the button", H, {300, 190}, {Dialog()}, 11, 10},
      {"the dialog outside its children", H, {450, 110}, {Dialog()}, 10, 10},
      // Nearer in one direction only is not nearer: the first stays.
      {"both directions at once", H, {200, 200},
       {{1, "A", Box(0, 0, 800, 800), {{2, Box(190, 150, 50, 100)}, {3, Box(180, 195, 50, 50)}}}},
       2, 1},
      {"the topmost window under the point wins", H, {150, 190},
       {{1, "Editor", Box(0, 0, 1000, 800)}, Dialog()}, 1, 1},
      {"a window that does not hold the point does not", H, {150, 190},
       {{1, "Editor", Box(600, 0, 300, 300)}, Dialog()}, 12, 10},
      // Top-level windows hold the point strictly inside; descendants with their edges.
      {"on a top-level window's edge", H, {100, 150}, {Dialog()}, 0, 0},
      {"on a child's right edge", H, {260, 200},
       {{10, "Notes", Box(100, 100, 400, 300), {{12, Box(140, 180, 120, 40)}}}}, 12, 10},
      {"the recorder's own windows are never chosen", H, {150, 190},
       {{1, "Tavlo", Box(0, 0, 1000, 800)}, {2, "Vendral Settings", Box(0, 0, 900, 900)}, Dialog()},
       12, 10},
      {"nor their children", C, {150, 190},
       {{1, "Tavlo", Box(0, 0, 1000, 800), {{3, Box(140, 180, 20, 20)}}}}, 0, 0},
      {"hidden and minimised windows are skipped", H, {150, 190},
       {{1, "Hidden", Box(0, 0, 900, 900), {}, false}, {2, "Min", Box(0, 0, 900, 900), {}, true, true},
        Dialog()},
       12, 10},
      {"the picker itself is skipped", C, {150, 190},
       {{10, "Notes", Box(100, 100, 400, 300), {{kPicker, Box(145, 185, 12, 12)}, {12, Box(140, 180, 120, 40)}}}},
       12, 10},
      // The reach: 999 pixels is near enough, 1000 is not.
      {"a corner 999 pixels away", H, {1099, 150}, {{1, "Wide", Box(100, 100, 1200, 300)}}, 1, 1},
      {"a corner 1000 pixels away", H, {1100, 150}, {{1, "Wide", Box(100, 100, 1200, 300)}}, 0, 0},
      {"far into a large window, a near child", H, {1100, 150},
       {{1, "Wide", Box(100, 100, 1200, 300), {{2, Box(1050, 120, 100, 100)}}}}, 2, 1},
      {"too far in one row, the next row wins", H, {1100, 150},
       {{1, "Wide", Box(100, 100, 1200, 300)}, {2, "Behind", Box(1000, 0, 200, 400)}}, 2, 2},
      // An untitled window shares the row of the next titled one, which is noted for the row.
      {"an untitled window in the next titled window's row", H, {150, 190},
       {{1, "", Box(145, 185, 30, 30)}, Dialog()}, 1, 10},
      {"a title beyond 7-bit text likewise, its children unsearched", H, {150, 190},
       {{1, "\xc4rger", Box(0, 0, 900, 900), {{2, Box(149, 189, 5, 5)}}}, Dialog()}, 12, 10},
      {"untitled windows after the last titled one are never judged", H, {150, 190},
       {{1, "", Box(0, 0, 900, 900)}}, 0, 0},
      // The release searches the descendants of every titled window; hovering only of those
      // under the point.
      {"a child outside its window's rectangle, at the release", C, {150, 190},
       {{1, "Tool", Box(600, 600, 100, 100), {{2, Box(140, 180, 50, 50)}}}, Dialog()}, 2, 0},
      {"the same while hovering", H, {150, 190},
       {{1, "Tool", Box(600, 600, 100, 100), {{2, Box(140, 180, 50, 50)}}}, Dialog()}, 12, 10},
      {"nothing under the point", C, {5, 5}, {Dialog()}, 0, 0},
  };
  for (const Case& c : cases) {
    const PickedWindow got = Choose(c.search, c.hot, c.desktop);
    EXPECT_EQ(got.window, c.chosen) << c.what;
    EXPECT_EQ(got.topLevel, c.topLevel) << c.what;
  }
}

TEST(WindowChoice, ChosenRectangleIsTheWindowsOwn) {
  const PickedWindow got = Choose(PickSearch::kCommit, {150, 190}, {Dialog()});
  EXPECT_EQ(got.rect.left, 140);
  EXPECT_EQ(got.rect.top, 180);
  EXPECT_EQ(got.rect.right, 260);
  EXPECT_EQ(got.rect.bottom, 220);
}

// More rows and longer rows than a table of 100 rows of 100 windows holds.
TEST(WindowChoice, ManyRowsAndManyWindowsInARow) {
  const PixelPoint hot{500, 500};
  // 150 titled windows elsewhere open a row each at the release, then the target.
  std::vector<Top> desktop;
  for (int i = 0; i < 150; ++i)
    desktop.push_back({WindowId(100 + i), "Other " + std::to_string(i), Box(0, 0, 50, 50)});
  desktop.push_back({7, "Target", Box(450, 450, 100, 100)});
  PickedWindow got = Choose(PickSearch::kCommit, hot, desktop);
  EXPECT_EQ(got.window, 7u);
  EXPECT_EQ(got.topLevel, 7u);

  // 150 rows that hold the point but no candidate in reach, then the target: a row each while
  // hovering too.
  desktop.clear();
  for (int i = 0; i < 150; ++i)
    desktop.push_back({WindowId(100 + i), "Far " + std::to_string(i), Box(-2000, -2000, 4000, 4000)});
  desktop.push_back({7, "Target", Box(450, 450, 100, 100)});
  for (PickSearch s : {PickSearch::kHover, PickSearch::kCommit}) {
    got = Choose(s, hot, desktop);
    EXPECT_EQ(got.window, 7u);
    EXPECT_EQ(got.topLevel, 7u);
  }

  // One row of 300 windows: 200 untitled top-level windows under the point, then a titled one
  // with 100 children; the nearest is the last child.
  desktop.clear();
  for (int i = 0; i < 200; ++i)
    desktop.push_back({WindowId(1000 + i), "", Box(400 - i / 4, 400 - i / 4, 400, 400)});
  Top big{5, "Big", Box(0, 0, 1000, 1000)};
  for (int i = 0; i < 100; ++i) big.children.push_back({WindowId(2000 + i), Box(400 + i, 400 + i, 400, 400)});
  desktop.push_back(big);
  got = Choose(PickSearch::kHover, hot, desktop);
  EXPECT_EQ(got.window, 2099u);
  EXPECT_EQ(got.topLevel, 5u);

  // A row of 10000 entries and more: every child nearer than the one before.
  desktop = {{5, "Huge", Box(0, 0, 20000, 20000)}};
  for (int i = 0; i < 12000; ++i)
    desktop[0].children.push_back({WindowId(10 + i), Box(i / 13, i / 13, 20000, 20000)});
  got = Choose(PickSearch::kCommit, {12000 / 13 + 1, 12000 / 13 + 1}, desktop);
  EXPECT_EQ(got.window, WindowId(10 + 11999 - 11999 % 13));
}

TEST(WindowChoice, RecorderTitlesAndRectInside) {
  EXPECT_TRUE(IsRecorderTitle("Tavlo"));
  EXPECT_TRUE(IsRecorderTitle("About Vendral"));
  EXPECT_FALSE(IsRecorderTitle("tavlo"));  // case-sensitive
  EXPECT_FALSE(IsRecorderTitle(""));
  const PixelRect panel{900, 700, 1233, 863};
  EXPECT_TRUE(RectInside({900, 700, 912, 712}, panel));
  EXPECT_TRUE(RectInside({1221, 851, 1233, 863}, panel));
  EXPECT_FALSE(RectInside({1222, 851, 1234, 863}, panel));
  EXPECT_FALSE(RectInside({899, 750, 911, 762}, panel));
}

}  // namespace
