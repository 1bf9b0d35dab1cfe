/*
 * Status text reaches the stored control only while that handle still names a live window.
 */
#include "recorder/app/status_line.h"

HWND g_statusLine = nullptr;

void SetStatusText(const char* text) {
  if (g_statusLine && IsWindow(g_statusLine)) SetWindowTextA(g_statusLine, text);
}
