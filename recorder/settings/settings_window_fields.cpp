/*
 * Reads a settings window control's current text by id; the text is empty while the window is gone
 * or has no such control.
 */
#include "recorder/settings/settings_window_fields.h"

#include "ui/controls.h"

HWND g_settingsWindow = nullptr;

std::string SettingsFieldText(int controlId) {
  if (!g_settingsWindow || !IsWindow(g_settingsWindow)) return {};
  HWND item = GetDlgItem(g_settingsWindow, controlId);
  return item ? WindowText(item) : std::string();
}
