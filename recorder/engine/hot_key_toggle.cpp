#include "recorder/engine/hot_key_toggle.h"

#include "recorder/engine/recording_control.h"
#include "recorder/engine/recording_panel.h"
#include "recorder/engine/recording_state.h"
#include "recorder/settings/settings_window_fields.h"

namespace {
constexpr UINT_PTR kSettingsTimer = 1;
constexpr UINT kSettingsTickMs = 1000;
constexpr int kHotKeyRestCounts = 5;
}  // namespace

LRESULT HotKeyToggle(WPARAM wParam) {
  if (g_hotKeyStartFlag || wParam != 0) return 1;
  // Not in the middle of a start, a pause or a join: they are waiting for their own work. A
  // start or resume in progress is stopped as soon as it is done.
  if (RecordingBusy()) {
    if (RememberStopDuringStart(RecordingState::PendingStop::kHotKey)) {
      g_hotKeyStartFlag = 1;
      if (g_settingsWindow) SetTimer(g_settingsWindow, kSettingsTimer, kSettingsTickMs, nullptr);
    }
    return 1;
  }
  g_hotKeyStartFlag = 1;
  if (g_settingsWindow) SetTimer(g_settingsWindow, kSettingsTimer, kSettingsTickMs, nullptr);

  if (g_recording.active) {
    g_recording.stopRequested = true;
    StopOperation();
    g_recording.stopRequested = false;
    Panel().ShowAgain();
    g_recording.quiet = false;
    return 1;
  }
  if (g_recording.pauseState == kPauseStatePaused) {
    // A paused recording is ended like one that runs (never resumed quietly), as Record does
    // while paused: every segment recorded before the pause stays in the file.
    g_recording.stopRequested = true;
    RecordOperation();
    Panel().ShowAgain();
    g_recording.quiet = false;
    return 1;
  }
  g_recording.quiet = true;
  RecordOperation();
  // A start that did not happen leaves no quietness behind for the next recording.
  if (!g_recording.active) g_recording.quiet = false;
  RunPendingStop();
  return 1;
}

bool CountHotKeyStartFlag() {
  if (g_hotKeyStartFlag == 0) return true;
  if (++g_hotKeyStartFlag < kHotKeyRestCounts) return false;
  g_hotKeyStartFlag = 0;
  return true;
}
