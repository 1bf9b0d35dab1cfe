/*
 * Polls all top-level windows every 50 ms for a visible dialog-class window with the given caption
 * and reads its text. It answers by posting a button click. AnswerTavloMessageBox chains the two
 * and then waits for the box to disappear.
 */
#include "tests/support/message_box_driver.h"

#include "protocol/names.h"
#include "ui/controls.h"

namespace {

// The control id that the box's text is read from.
const int kMessageBoxTextId = 0xFFFF;

struct Search {
  const char* caption;
  HWND box;
};

// EnumWindows callback. Returning FALSE stops the enumeration at the first match and leaves it in
// search->box.
BOOL CALLBACK FindBox(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  // Titles of 64 characters or more are truncated and never match. 16 bytes is enough for
  // "#32770".
  char title[64], cls[16];
  if (!IsWindowVisible(window)) return TRUE;
  if (!GetWindowTextA(window, title, sizeof title) || lstrcmpA(title, search->caption)) return TRUE;
  // "#32770" is the dialog class, so other windows with the same title are skipped.
  if (!GetClassNameA(window, cls, sizeof cls) || lstrcmpA(cls, "#32770")) return TRUE;
  search->box = window;
  return FALSE;
}

}  // namespace

bool WaitForTavloMessageBox(unsigned timeoutMs, FoundMessageBox& found) {
  return WaitForMessageBox(proto::kMessageBoxCaption, timeoutMs, found);
}

bool WaitForMessageBox(const char* caption, unsigned timeoutMs, FoundMessageBox& found) {
  const DWORD start = GetTickCount();
  // A do-while, so at least one search is made even with a timeout of 0.
  do {
    Search search = {caption, nullptr};
    EnumWindows(&FindBox, reinterpret_cast<LPARAM>(&search));
    if (HWND box = search.box) {
      found.box = box;
      HWND text = GetDlgItem(box, kMessageBoxTextId);
      found.text = text ? WindowText(text) : std::string();
      return true;
    }
    Sleep(50);
  } while (GetTickCount() - start < timeoutMs);
  return false;
}

bool PressMessageBoxButton(HWND box, int buttonId) {
  HWND button = GetDlgItem(box, buttonId);
  if (!button) return false;
  // Posted rather than sent, so this thread is not blocked while the box's thread handles the
  // click. lParam carries the button handle, as a real click does.
  return PostMessageA(box, WM_COMMAND, MAKEWPARAM(buttonId, BN_CLICKED),
                      reinterpret_cast<LPARAM>(button)) != 0;
}

std::string AnswerTavloMessageBox(unsigned timeoutMs, int buttonId) {
  FoundMessageBox found;
  if (!WaitForTavloMessageBox(timeoutMs, found)) return {};
  // The box must be gone before the next one is looked for, or a quick second question would
  // be taken for this one still on the screen.
  if (PressMessageBoxButton(found.box, buttonId)) {
    const DWORD start = GetTickCount();
    // Gives the box up to 5 s to close or hide.
    while (IsWindow(found.box) && IsWindowVisible(found.box) && GetTickCount() - start < 5000)
      Sleep(20);
  }
  return found.text;
}
