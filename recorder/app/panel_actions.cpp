#include "recorder/app/panel_actions.h"

#include "recorder/app/panel_services.h"
#include "recorder/audio/uad_flag.h"
#include "recorder/settings/settings_dialog.h"
#include "ui/pump_wait.h"

bool RecordingActive() { return false; }
bool RecordingPausedForPark() { return false; }

void RecordButtonReleased() {}
void StopAreaReleased() {}

void PlayPauseReleased() {
  // The first step of the pause operation, so that the button does not stay highlighted.
  PumpWait(150);
  SetPanelImage(PanelImage::kPlayPause, SkinImage::kPlay1);
}

void ShowSettingsWindow() { ShowSettingsDialog(); }
void GetWindowReleased() {}
void OpenHelpPage() {}
void OpenRecordingsBrowser() {}
bool FocusPlayerWindow() { return false; }
void PanelTickRecordingPart() {}

void FeedAudioTestDetection(int, int) {}
void ReadOutputVolume(HWND) {}
void VolumeSliderMoved(HWND) {}

void StartLevelMeterAtStartUp() {}
bool UadInUse() { return g_uadActive; }
void StartUpdateCheck() {}
void CreateHiddenSettingsWindow(HWND panel) { CreateSettingsWindow(panel); }

