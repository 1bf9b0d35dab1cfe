// The window picker's searches over the windows on the screen.
#pragma once
#include "recorder/region/window_choice.h"
#include "ui/win.h"

// The window the picker takes for a screen point. The recorder's own windows (the picker, its
// outline, the corner markers and the rest) are never candidates.
PickedWindow SearchWindows(PickSearch search, PixelPoint hot, HWND picker);

inline HWND WindowOf(WindowId id) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(id)); }
