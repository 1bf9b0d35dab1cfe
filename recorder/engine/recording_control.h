// The recording control: starting, stopping and resetting a recording, on the GUI thread.
// The pause operation is in pause_join.h, the once-a-second watch in recording_tick.h and the
// hot key in hot_key_toggle.h.
#pragma once
#include "recorder/engine/recording_state.h"

// Starts a recording, or stops the running one when the stop-requested flag is set or vidgrab
// records. Nested calls (during its waits) return at once.
void RecordOperation();
// Ends the recording and finalises the current file; shows "Recording Stopped: %.2f MB".
void StopOperation();
// Stops the graph, releases every filter and the graph set, and creates a fresh set.
void GraphReset();

// The panel's buttons.
void RecordButtonPressed();  // stops when recording or paused, else starts
void StopAreaPressed();
void PlayPauseButtonPressed();
// A start, a stop, a pause or a segment join is running and waiting with the panel's messages flowing:
// the buttons, the hot key and the panel tick leave the recording to it until it is done.
bool RecordingBusy();
// A recording runs, is paused or is being paused: until it stops, its format, folder, rates and
// files stay those it started with, so nothing may change the settings.
bool RecordingInProgress();
// A recording runs (own graph or vidgrab); not while paused.
bool RecordingActive();
// A recording is paused or has been paused: the markers stay where they are, not parked.
bool RecordingPausedForPark();

// A Stop pressed (or the hot key) while a start or resume runs: remembered, true when it was.
bool RememberStopDuringStart(RecordingState::PendingStop from);
// Carries out a remembered Stop once nothing is running any more.
void RunPendingStop();

// Parts of the record operation, for its own use and for tests.
void CommonStartSteps();
// A resume keeps the rates the recording started with (its segments must match to be joined).
void InternalStart(bool resume = false);
int BuildAndRun();  // 1 running, 0 after a message
