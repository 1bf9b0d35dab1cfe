// Where the settings window hands over to parts of the recorder that are attached later: the
// recommended-settings list, the help pages and the update check. Until a part is attached its
// entry point does nothing. (The audio check at start-up and the relay program are
// recorder/audio's.)
#pragma once
#include "ui/win.h"

// The recommended-settings window, modal over the settings window.
void OpenRecommendedSettings(HWND settingsWindow);
// The settings section of the online user guide.
void OpenSettingsHelp();
// The update check started from the settings window.
void CheckForNewVersion();
