// The recording info box: a multi-line rich-edit box on the main panel that lives from a
// recording's start to its stop.
#pragma once
#include "ui/win.h"

constexpr int kInfoBoxId = 118;
constexpr RECT kInfoBoxRect = {12, 40, 177, 103};  // panel client pixels
constexpr int kInfoBoxTextLimit = 1000;

// Creates the box on the panel with the text; nothing when it exists or there is no panel.
void CreateInfoBox(const char* text);
bool InfoBoxExists();
void SetInfoBoxText(const char* text);
void DestroyInfoBox();
HWND InfoBoxWindow();  // null when it does not exist
