// The window picker's state that the corner markers reset when they are parked.
#pragma once

extern bool g_pickerActive;   // a pick runs
extern bool g_pickerPressed;  // the picker has accepted its press

// Closes the picker window when it exists, with its outline.
void ClosePickerWindow();
