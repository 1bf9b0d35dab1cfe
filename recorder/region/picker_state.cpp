#include "recorder/region/picker_state.h"

bool g_pickerActive = false;
bool g_pickerPressed = false;

// The picker window is attached with the window picker; until then there is none to close.
void ClosePickerWindow() {}
