// Ctrl+F12: the settings window's "WM_RECORD_STOP_STR" handler starts a recording quietly or
// stops the running one and shows the panel.
#pragma once
#include "recorder/engine/recording_state.h"  // g_hotKeyStartFlag
#include "ui/win.h"

// wParam is the hot key's id (0). Always 1.
LRESULT HotKeyToggle(WPARAM wParam);
// The settings window's timer 1: counts the hot-key start flag up and clears it at the fifth
// count, so that the hot key rests for about four seconds after it acted. True when the flag
// was cleared (the timer may stop).
bool CountHotKeyStartFlag();
