// The shell's folder browser for the recordings folder.
#pragma once
#include <string>

#include "ui/win.h"

// Opens "Recordings directory" owned by owner, with `current` preselected when it is not empty;
// the status text follows the selected folder. True with the chosen file-system folder in
// `chosen`; false when the user cancelled.
bool BrowseForRecordingsFolder(HWND owner, const std::string& current, std::string& chosen);
