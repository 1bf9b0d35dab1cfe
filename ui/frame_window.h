// A top-level frame: standard arrow cursor, button-face background, the program icon.
#pragma once
#include "ui/window.h"

class FrameWindow : public Window {
 public:
  bool CreateFrame(const char* className, const char* title, int iconId, DWORD style, int x,
                   int y, int w, int h);
};
