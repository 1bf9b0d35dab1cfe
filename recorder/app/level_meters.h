// The two level meters, drawn straight onto the panel's client area.
#pragma once
#include "ui/win.h"

void DrawLevelMeters(HWND panel, int left, int right);
