// Geometry of the main panel without any Windows call: the button areas a press or release hits,
// the level meters' shapes, and where the panel is placed on the desktop.
#pragma once
#include <cstdint>

struct PixelPoint {
  int32_t x = 0, y = 0;
};

// Screen or client pixels; right and bottom exclusive where a window rectangle is meant.
struct PixelRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

constexpr int32_t kPanelWidth = 333;
constexpr int32_t kPanelHeight = 163;

// The panel's buttons are pictures: a press or release is matched against these areas in this
// order, first match wins.
enum class PanelArea {
  kSettings,
  kGetWindow,
  kHelp,
  kRecord,
  kStop,  // a small key of the background picture between Record and Play
  kPlayPause,
  kView,
  kShowMarkers,
  kMinimize,
  kExit,
  kNone,  // the background: a press there drags the panel
};

PanelArea PanelAreaAt(int32_t x, int32_t y);

// Level meters: 13 x 69 pixel columns drawn straight onto the panel, the right one 14 pixels
// beside the left one.
PixelPoint LeftMeterOrigin(const PixelRect& client);
constexpr int32_t kRightMeterOffset = 14;

// Bar height for a level: 68 pixels stand for the level 88; capped at 60. Negative levels give
// negative heights (down to a floor far below the panel).
constexpr int32_t kMeterBarFloor = -1000000;
int32_t MeterBarHeight(int32_t level);

struct MeterShape {
  PixelPoint outline[5];         // black 1-pixel polyline around the column
  PixelPoint wellFrom, wellTo;   // white rectangle drawn with an 8-pixel pen (clears the column)
  PixelPoint barFrom, barTo;     // green rectangle drawn with an 8-pixel pen
  PixelPoint markFrom, markTo;   // black 1-pixel line on top of the bar
};
MeterShape MeterShapeAt(PixelPoint origin, int32_t level);

// The panel's top-left corner at start: 30 pixels in from the desktop's right edge and 100 up
// from its bottom, for a panel of w0 x h0.
PixelPoint PanelStartPosition(const PixelRect& desktop, int32_t w0, int32_t h0);
