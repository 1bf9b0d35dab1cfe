#include "recorder/region/window_choice.h"

bool IsRecorderTitle(std::string_view title) {
  return title.find("Tavlo") != std::string_view::npos ||
         title.find("Vendral") != std::string_view::npos;
}

bool RectInside(const PixelRect& a, const PixelRect& b) {
  return a.left >= b.left && a.top >= b.top && a.right <= b.right && a.bottom <= b.bottom;
}

bool WindowChoice::TopLevel(WindowId window, bool visible, bool minimized,
                            std::string_view title, const PixelRect& r) {
  if (decided() || !visible || minimized || IsRecorderTitle(title)) return false;
  const bool contains = r.left < hot_.x && hot_.x < r.right && r.top < hot_.y && hot_.y < r.bottom;
  if (contains) {
    Store(window, r);
    rowTopLevel_ = window;
  }
  if (search_ == PickSearch::kHover && !contains) return false;
  // An empty title, or one that starts beyond 7-bit text, leaves the window in the current row
  // together with the next titled window's entries; its descendants are not searched.
  const unsigned char first = title.empty() ? 0 : static_cast<unsigned char>(title[0]);
  return first >= 1 && first <= 127;
}

void WindowChoice::Descendant(WindowId window, const PixelRect& r) {
  if (decided()) return;
  // Edges included; a descendant's visibility is not asked.
  if (r.left <= hot_.x && hot_.x <= r.right && r.top <= hot_.y && hot_.y <= r.bottom)
    Store(window, r);
}

void WindowChoice::Store(WindowId window, const PixelRect& r) {
  if (window == 0 || window == picker_) return;
  const int64_t dx = int64_t(hot_.x) - r.left, dy = int64_t(hot_.y) - r.top;
  if (dx >= 0 && dx < bestDx_ && dy >= 0 && dy < bestDy_) {
    bestDx_ = dx;
    bestDy_ = dy;
    rowBest_.window = window;
    rowBest_.rect = r;
  }
}

void WindowChoice::EndRow() {
  if (decided()) return;
  if (rowBest_.window) {
    chosen_ = rowBest_;
    chosen_.topLevel = rowTopLevel_;
    return;
  }
  rowBest_ = {};
  bestDx_ = bestDy_ = kPickReach;
  rowTopLevel_ = 0;
}
