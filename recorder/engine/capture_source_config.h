// The screen-capture source's configuration: five DWORD values under HKEY_LOCAL_MACHINE that the
// source filter reads when its graph is built and run. Also where the region is kept between runs.
#pragma once
#include <cstdint>

#include "ui/win.h"

extern int32_t g_sourceFrameRate;   // stored as "FrameRate" by the next write
extern HWND g_desktopWindow;
extern RECT g_desktopRect;

int PrepareConfiguration();  // 1 when the key exists or was created with its first values
int ReadConfiguration();     // 1 when all five values were read
int WriteConfiguration();    // snaps the region; 1 unless the key cannot be opened
void SetFullScreen();
