// For end-to-end tests: find the recorder's message box (in any process), read it, answer it.
#pragma once
#include <string>

#include "ui/win.h"

struct FoundMessageBox {
  HWND box = nullptr;
  std::string text;
};

// Waits up to timeoutMs for a visible box captioned "Tavlo Message".
bool WaitForTavloMessageBox(unsigned timeoutMs, FoundMessageBox& found);
// The same for a box with another caption (the relay program's "Error...").
bool WaitForMessageBox(const char* caption, unsigned timeoutMs, FoundMessageBox& found);
// Presses IDOK, IDYES or IDNO; true when the box had that button.
bool PressMessageBoxButton(HWND box, int buttonId);
// Both at once, waiting for the box to close: the text of the box that appeared (empty when
// none did).
std::string AnswerTavloMessageBox(unsigned timeoutMs, int buttonId);
