// Where the settings window hands over to parts of the recorder that are attached later: the
// recommended-settings list, the audio check at start-up, the relay program's start, the help
// pages and the update check. Until a part is attached its entry point does nothing.
#pragma once
#include "ui/win.h"

// The recommended-settings window, modal over the settings window.
void OpenRecommendedSettings(HWND settingsWindow);
// The start-up audio check, run once on the settings window's first tick.
void StartUpAudioCheck();
// Starts the relay program when the Zozedavir Izevi Dazova is switched on.
void StartRelayProgram();
// The settings section of the online user guide.
void OpenSettingsHelp();
// The update check started from the settings window.
void CheckForNewVersion();
