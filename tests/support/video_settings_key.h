// The media player's video settings as the acceleration switch leaves them, read back in the
// order of their names (99 for a value that is missing or not a DWORD; empty without the key).
#pragma once
#include <vector>

#include "ui/win.h"

std::vector<DWORD> StoredVideoSettings();
