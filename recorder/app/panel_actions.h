// Where the panel and the start-up and shut-down hand over to the parts of the recorder that
// are attached later: recording control, settings window, window picker, recordings browser and
// player, audio test, volume, level meter, update check and help. Until a part is attached its
// entry point does nothing (or the least the panel needs to stay consistent).
#pragma once
#include "ui/win.h"

// Recording state, kept by the recording control.
bool RecordingActive();
// A recording runs or is paused: the settings stay as it started with until it stops.
bool RecordingOwnsSettings();
// While a recording is paused (or has been paused) the markers are not parked.
bool RecordingPausedForPark();

// Panel buttons, after the panel has switched their images.
void RecordButtonReleased();   // starts a recording, or ends the running one
void StopAreaReleased();       // stops the recording
void PlayPauseReleased();      // pause / resume, player control, or play the current file
void ShowSettingsWindow();     // fills and shows the settings window
void GetWindowReleased();      // starts or cancels the window picker
void OpenHelpPage();
void OpenRecordingsBrowser();  // focuses the browser when it is open
// Gives the built-in player window the focus; false when it does not exist.
bool FocusPlayerWindow();
// The panel tick while no start-up or refresh work is due: the recording's once-a-second work.
void PanelTickRecordingPart();

// Deferred start-up, on the panel's first tick.
bool UadInUse();  // the Zozedavir Izevi Dazova is in use for the coming or running recording
void StartUpdateCheck();
void CreateHiddenSettingsWindow(HWND panel);
