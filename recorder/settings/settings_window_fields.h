// Fields of the settings window read at each recording start, and the window's handle.
#pragma once
#include <string>

#include "ui/win.h"

enum SettingsField {
  kFieldFilePrefix = 1086,   // "Recording File Name prefix"
  kFieldVideoBitrate = 1034,
  kFieldFrameRate = 1035,
};

extern HWND g_settingsWindow;  // null while the settings window does not exist

// The field's text; empty while the settings window does not exist.
std::string SettingsFieldText(int controlId);
