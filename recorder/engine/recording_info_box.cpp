/*
 * Keeps at most one rich-edit info box on the recording panel, held in a file-level handle that
 * every call checks with IsWindow first, so a box destroyed along with the panel counts as absent.
 * CreateInfoBox builds it only when the panel exists and the edit library loads, then sets the
 * text limit, the shared font and the text. SetInfoBoxText and DestroyInfoBox do nothing when
 * there is no box.
 */
#include "recorder/engine/recording_info_box.h"

#include <richedit.h>

#include "recorder/engine/recording_panel.h"
#include "ui/app.h"

namespace {

HWND g_infoBox = nullptr;
// Created at the first box and kept for every later one; DestroyInfoBox leaves it in place.
HFONT g_infoFont = nullptr;

// The rich-edit classes live in riched20.dll, loaded once and kept.
bool RichEditLoaded() {
  static HMODULE module = LoadLibraryA("riched20.dll");
  return module != nullptr;
}

}  // namespace

bool InfoBoxExists() { return g_infoBox && IsWindow(g_infoBox); }

HWND InfoBoxWindow() { return InfoBoxExists() ? g_infoBox : nullptr; }

void CreateInfoBox(const char* text) {
  if (InfoBoxExists()) return;
  HWND panel = Panel().Window();
  if (!panel || !RichEditLoaded()) return;
  const RECT& r = kInfoBoxRect;
  g_infoBox = CreateWindowExA(0, RICHEDIT_CLASSA, "",
                              WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE, r.left, r.top,
                              r.right - r.left, r.bottom - r.top, panel,
                              reinterpret_cast<HMENU>(INT_PTR(kInfoBoxId)), AppInstance(), nullptr);
  if (!g_infoBox) return;
  SendMessageA(g_infoBox, EM_EXLIMITTEXT, 0, kInfoBoxTextLimit);
  if (!g_infoFont)
    g_infoFont = CreateFontA(14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_SWISS, "arial");
  if (g_infoFont) SendMessageA(g_infoBox, WM_SETFONT, WPARAM(g_infoFont), TRUE);
  SetWindowTextA(g_infoBox, text);
}

void SetInfoBoxText(const char* text) {
  if (InfoBoxExists()) SetWindowTextA(g_infoBox, text);
}

void DestroyInfoBox() {
  if (InfoBoxExists()) DestroyWindow(g_infoBox);
  // Cleared even when the window was already gone, so a dead handle never stays behind.
  g_infoBox = nullptr;
}
