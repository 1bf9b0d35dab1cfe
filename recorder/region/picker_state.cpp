/*
 * Defines the window picker's two flags, both false at start-up.
 */
#include "recorder/region/picker_state.h"

bool g_pickerActive = false;
bool g_pickerPressed = false;
