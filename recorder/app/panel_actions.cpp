/*
 * Passes the panel's requests on to the recording control, settings dialog, window picker, help
 * links and update check, mostly one call each. The recording queries read the recording state
 * directly.
 */
#include "recorder/app/panel_actions.h"

#include "recorder/app/panel_services.h"
#include "recorder/audio/uad_flag.h"
#include "recorder/engine/recording_control.h"
#include "recorder/engine/recording_state.h"
#include "recorder/engine/recording_tick.h"
#include "recorder/region/window_picker.h"
#include "recorder/settings/settings_dialog.h"
#include "recorder/update/help_links.h"
#include "recorder/update/update_check.h"

bool RecordingActive() { return g_recording.active; }
bool RecordingOwnsSettings() { return RecordingInProgress(); }
// Reports paused also when wasPaused is set, so a recording that was paused and then resumed still
// counts.
bool RecordingPausedForPark() {
  return g_recording.pauseState == kPauseStatePaused || g_recording.wasPaused;
}

// The release handlers call the recording control's Pressed functions, so each action runs when
// the button is released.
void RecordButtonReleased() { RecordButtonPressed(); }
void StopAreaReleased() { StopAreaPressed(); }
void PlayPauseReleased() { PlayPauseButtonPressed(); }

void ShowSettingsWindow() { ShowSettingsDialog(); }
void GetWindowReleased() { StartOrCancelPicker(); }
void OpenHelpPage() { OpenUserGuide(); }
void PanelTickRecordingPart() { RecordingTick(); }

bool UadInUse() { return g_uadActive; }
void StartUpdateCheck() { StartVersionCheck(); }
void CreateHiddenSettingsWindow(HWND panel) { CreateSettingsWindow(panel); }

