/*
 * Fills a class description with the program icon from the resources and the button-face
 * background, then creates a top-level window through Window::Create.
 */
#include "ui/frame_window.h"

#include "ui/app.h"

bool FrameWindow::CreateFrame(const char* className, const char* title, int iconId, DWORD style,
                              int x, int y, int w, int h) {
  ClassSpec cls{className};
  cls.icon = LoadIconA(AppInstance(), MAKEINTRESOURCEA(iconId));
  // A system-colour background is given as the colour index plus 1.
  cls.background = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  return Create(cls, title, style, 0, x, y, w, h, nullptr);
}
