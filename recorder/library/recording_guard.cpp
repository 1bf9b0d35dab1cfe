#include "recorder/library/recording_guard.h"

#include "recorder/engine/pause_join.h"
#include "recorder/engine/recording_control.h"
#include "recorder/engine/recording_state.h"

bool RecordingHoldsGraph() {
  const RecordingState& r = g_recording;
  if (r.active || r.pauseState != kPauseStateNone || r.startGuard || r.pauseInProgress ||
      r.wasPaused)
    return true;
  // A stop still finalising its file (its waits let the messages flow).
  return RecordingBusy() && !PauseOperationRunning();
}
