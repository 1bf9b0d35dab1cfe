// Which window the window picker takes for a point on the screen, without any Windows call. The
// searches offer the top-level windows in z-order (top first) and, for some of them, all their
// descendants; the first row that holds a candidate wins, and inside it the window whose upper-left
// corner is nearest to the point in both directions at once (normally the innermost child under
// the pointer).
//
// A row holds the windows stored up to and including the next top-level window with a plain
// (7-bit) title, and that window's descendants. Each row is judged as it closes and the search
// ends at the first row that yields a window, so only the current row's best candidate is kept:
// nothing is stored per window, and no count of windows on the desktop can overrun a table.
#pragma once
#include <cstdint>
#include <string_view>

#include "recorder/app/panel_layout.h"

enum class PickSearch {
  kHover,   // under the pointer while it moves: rows only for titled windows under the point
  kCommit,  // at the release: a row for every visible titled window, its descendants searched
};

// A window is known by an opaque non-zero value (the window handle).
using WindowId = uint64_t;

struct PickedWindow {
  WindowId window = 0;  // 0: none chosen
  PixelRect rect;       // its window rectangle
  WindowId topLevel = 0;  // the top-level window noted for its row (0 when none)
};

// A window whose upper-left corner lies this far or farther to the left of or above the point is
// never chosen.
constexpr int64_t kPickReach = 1000;

class WindowChoice {
 public:
  WindowChoice(PickSearch search, PixelPoint hot, WindowId picker)
      : search_(search), hot_(hot), picker_(picker) {}

  // One top-level window. True when it closes the current row: its descendants are then offered
  // through Descendant, followed by EndRow.
  bool TopLevel(WindowId window, bool visible, bool minimized, std::string_view title,
                const PixelRect& rect);
  void Descendant(WindowId window, const PixelRect& rect);
  void EndRow();

  // A row has yielded a window: later windows cannot change the choice.
  bool decided() const { return chosen_.window != 0; }
  // The choice; windows stored after the last closed row are not part of it.
  PickedWindow result() const { return chosen_; }

 private:
  void Store(WindowId window, const PixelRect& rect);

  PickSearch search_;
  PixelPoint hot_;
  WindowId picker_;
  // The row being filled: its best candidate so far and its top-level window.
  PickedWindow rowBest_;
  int64_t bestDx_ = kPickReach, bestDy_ = kPickReach;
  WindowId rowTopLevel_ = 0;
  PickedWindow chosen_;
};

// The title makes a window one of the recorder's own ("Tavlo" or "Vendral" in it).
bool IsRecorderTitle(std::string_view title);
// Whether a rectangle lies entirely inside another (edges may touch).
bool RectInside(const PixelRect& inner, const PixelRect& outer);
