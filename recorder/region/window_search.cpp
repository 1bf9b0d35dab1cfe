#include "recorder/region/window_search.h"

namespace {

WindowId IdOf(HWND w) { return static_cast<WindowId>(reinterpret_cast<uintptr_t>(w)); }

PixelRect RectOf(HWND w) {
  RECT r = {};
  GetWindowRect(w, &r);
  return {r.left, r.top, r.right, r.bottom};
}

struct Walk {
  WindowChoice choice;
  DWORD self;
};

BOOL CALLBACK OfferDescendant(HWND w, LPARAM p) {
  auto* walk = reinterpret_cast<Walk*>(p);
  walk->choice.Descendant(IdOf(w), RectOf(w));
  return TRUE;
}

BOOL CALLBACK OfferTopLevel(HWND w, LPARAM p) {
  auto* walk = reinterpret_cast<Walk*>(p);
  DWORD process = 0;
  GetWindowThreadProcessId(w, &process);
  // The outline edges and the markers have no title: they would be taken for the window they
  // stand on when the pointer is on its edge.
  if (process == walk->self) return TRUE;
  // Read without a message to the window's thread, so a hung program cannot stop the search.
  char title[256] = "";
  GetWindowTextA(w, title, sizeof title);
  if (walk->choice.TopLevel(IdOf(w), IsWindowVisible(w) != FALSE, IsIconic(w) != FALSE, title,
                            RectOf(w))) {
    EnumChildWindows(w, OfferDescendant, p);
    walk->choice.EndRow();
  }
  return walk->choice.decided() ? FALSE : TRUE;
}

}  // namespace

PickedWindow SearchWindows(PickSearch search, PixelPoint hot, HWND picker) {
  Walk walk{WindowChoice(search, hot, IdOf(picker)), GetCurrentProcessId()};
  EnumWindows(OfferTopLevel, reinterpret_cast<LPARAM>(&walk));
  return walk.choice.result();
}
