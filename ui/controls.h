// Small helpers for the controls the windows use: picture statics, edits, sliders.
#pragma once
#include <string>

#include "ui/win.h"

// A static control that shows a bitmap, created as a visible child.
HWND CreateImageControl(HWND parent, int id, const RECT& rect, HBITMAP bitmap);
void SetImage(HWND image, HBITMAP bitmap);

std::string WindowText(HWND window);

// Trackbar helpers.
void SliderSetRange(HWND slider, int minimum, int maximum);
void SliderSetPos(HWND slider, int pos);
int SliderPos(HWND slider);

// A length laid out in pixels at 96 dots per inch, at the screen's setting: the programs are DPI
// aware, so Windows no longer enlarges their windows on a display set larger than 100 %.
int ScaleToScreenDpi(int pixels);
