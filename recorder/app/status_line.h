// The main panel's one-line status field.
#pragma once
#include "ui/win.h"

// Set by the panel when its status control exists; null otherwise.
extern HWND g_statusLine;
// Writes the text into the status line; does nothing while the panel does not exist.
void SetStatusText(const char* text);
