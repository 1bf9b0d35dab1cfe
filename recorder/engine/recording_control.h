// The recording control: starting, stopping and resetting a recording, on the GUI thread.
// The pause operation is in pause_join.h, the once-a-second watch in recording_tick.h and the
// hot key in hot_key_toggle.h.
#pragma once
#include "recorder/engine/recording_state.h"

// Starts a recording, or (stopRequested, or vidgrab records) stops the running or paused one.
// A call while a start is running or a resume has begun its segment returns at once.
void RecordOperation(bool stopRequested = false);
// Ends the recording and finalises the current file; shows "Recording Stopped: %.2f MB".
void StopOperation();
// Stops the graph, releases every filter and the graph set, and creates a fresh set.
void GraphReset();

// The panel's buttons and the hot key act by the recording's phase (OutcomeOf).
void RecordButtonPressed();  // stops when recording or paused, else starts
void StopAreaPressed();
void PlayPauseButtonPressed();
// A start, a pause, a resume or a stop is running and waiting with the messages flowing: the
// buttons, the hot key and the panel tick leave the recording to it until it is done.
bool RecordingBusy();
// A recording is starting, runs, is paused or is being paused, resumed or stopped: until it has
// stopped, its format, folder, rates and files stay those it started with, so nothing may change
// the settings.
bool RecordingInProgress();
// A recording runs (own graph or vidgrab); not while paused.
bool RecordingActive();
// A recording is paused or has been paused: the markers stay where they are, not parked.
bool RecordingPausedForPark();

// Carries out a Stop remembered during a start, pause or resume once that has ended.
void RunPendingStop();

// Ends the phase an operation began on g_recording.life (whatever way the operation returns);
// a recording that has become idle gives the graph set back.
struct OperationPhase {
  RecordingLifecycle::Ticket ticket;
  ~OperationPhase();
};

// Parts of the record operation, for its own use and for tests.
void CommonStartSteps();
// A resume keeps the rates the recording started with (its segments must match to be joined).
void InternalStart(bool resume = false);
int BuildAndRun();  // 1 running, 0 after a message
