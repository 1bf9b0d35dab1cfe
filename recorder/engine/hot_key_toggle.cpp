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
  RecordingState& r = g_recording;
  const PressOutcome outcome = OutcomeOf(r.life.phase(), Press::kHotKey);
  // During a stop the hot key is that stop already; during a start, pause or resume it is
  // carried out as soon as that is done.
  if (outcome == PressOutcome::kIgnore) return 1;
  if (outcome == PressOutcome::kRemember && !r.life.RememberStop(StopAsker::kHotKey)) return 1;
  g_hotKeyStartFlag = 1;
  if (g_settingsWindow) SetTimer(g_settingsWindow, kSettingsTimer, kSettingsTickMs, nullptr);

  if (outcome == PressOutcome::kStart) {
    r.quiet = true;
    RecordOperation();
    // A start that did not happen leaves no quietness behind for the next recording.
    if (!r.active()) r.quiet = false;
    RunPendingStop();
    return 1;
  }
  if (outcome == PressOutcome::kStop)
    StopOperation();
  else if (outcome == PressOutcome::kRecordStops)
    RecordOperation(true);
  else
    return 1;
  Panel().ShowAgain();
  r.quiet = false;
  return 1;
}

bool CountHotKeyStartFlag() {
  if (g_hotKeyStartFlag == 0) return true;
  if (++g_hotKeyStartFlag < kHotKeyRestCounts) return false;
  g_hotKeyStartFlag = 0;
  return true;
}
