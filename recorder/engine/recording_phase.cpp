/*
 * Decides what a press does in each phase and moves a RecordingLifecycle's phase through tickets.
 * OutcomeOf and PendingStopOutcome are plain lookups. A Begin call sets a new phase only when
 * nothing runs, and returns an owning ticket. End with that ticket then settles the phase from the
 * segment state the operation left. A stop that arrives mid-operation is stored by RememberStop
 * and taken afterwards by TakePendingStop, and PendingStopOutcome maps the phase reached to the
 * step to run.
 */
#include "recorder/engine/recording_phase.h"

namespace {

// The phases whose operation can still take a stop to carry out later; stopping is left out
// because a stop then is already under way.
bool Waits(RecordingPhase phase) {
  return phase == RecordingPhase::kStarting || phase == RecordingPhase::kPausing ||
         phase == RecordingPhase::kResuming;
}

}  // namespace

PressOutcome OutcomeOf(RecordingPhase phase, Press press) {
  if (phase == RecordingPhase::kStopping) return PressOutcome::kIgnore;
  if (Waits(phase))
    return press == Press::kPlayPause ? PressOutcome::kIgnore : PressOutcome::kRemember;
  switch (press) {
    case Press::kRecord:
      return phase == RecordingPhase::kIdle ? PressOutcome::kStart : PressOutcome::kRecordStops;
    case Press::kStopArea:
      return PressOutcome::kStop;
    case Press::kPlayPause:
      return PressOutcome::kPauseOperation;
    case Press::kHotKey:
      // A paused recording is ended like one that runs, never resumed quietly: every segment
      // recorded before the pause stays in the file.
      if (phase == RecordingPhase::kIdle) return PressOutcome::kStart;
      // Example: the hot key while paused gives kRecordStops; while running it gives kStop.
      return phase == RecordingPhase::kPaused ? PressOutcome::kRecordStops : PressOutcome::kStop;
  }
  return PressOutcome::kIgnore;
}

PressOutcome PendingStopOutcome(RecordingPhase phase) {
  switch (phase) {
    case RecordingPhase::kRunning: return PressOutcome::kStop;
    case RecordingPhase::kPaused: return PressOutcome::kRecordStops;
    default: return PressOutcome::kIgnore;  // the start failed, or a stop ended it already
  }
}

const char* PhaseName(RecordingPhase phase) {
  switch (phase) {
    case RecordingPhase::kIdle: return "idle";
    case RecordingPhase::kStarting: return "starting";
    case RecordingPhase::kRunning: return "running";
    case RecordingPhase::kPausing: return "pausing";
    case RecordingPhase::kPaused: return "paused";
    case RecordingPhase::kResuming: return "resuming";
    case RecordingPhase::kStopping: return "stopping";
  }
  return "?";
}

bool RecordingLifecycle::Busy() const {
  return Waits(phase_) || phase_ == RecordingPhase::kStopping;
}

RecordingLifecycle::Ticket RecordingLifecycle::Own(RecordingPhase phase) {
  phase_ = phase;
  return {true};
}

bool RecordingLifecycle::BeginStart(Ticket& ticket) {
  // Cleared first so that every path that sets no new phase hands back a non-owning ticket.
  ticket = Ticket();
  switch (phase_) {
    case RecordingPhase::kIdle:
      ticket = Own(RecordingPhase::kStarting);
      return true;
    case RecordingPhase::kPaused:
      ticket = Own(RecordingPhase::kResuming);
      return true;
    case RecordingPhase::kRunning:   // to stop it, or to be told it runs
    case RecordingPhase::kStopping:  // the stop's own resume
      return true;
    case RecordingPhase::kResuming:
      // The pause operation's resume starts its segment once; a second start is nested.
      return segment_ == SegmentState::kPaused;
    case RecordingPhase::kStarting:
    case RecordingPhase::kPausing:
      return false;
  }
  return false;
}

RecordingLifecycle::Ticket RecordingLifecycle::BeginPause() {
  if (phase_ == RecordingPhase::kRunning) return Own(RecordingPhase::kPausing);
  if (phase_ == RecordingPhase::kPaused) return Own(RecordingPhase::kResuming);
  return Ticket();
}

RecordingLifecycle::Ticket RecordingLifecycle::BeginStop() {
  // Busy covers starting, pausing, resuming and stopping: a stop nested in one of these gets a
  // non-owning ticket and leaves the phase to that operation's End.
  if (Busy()) return Ticket();
  return Own(RecordingPhase::kStopping);
}

void RecordingLifecycle::End(const Ticket& ticket) {
  // A nested operation's End does nothing, so only the outermost operation settles the phase.
  if (!ticket.owner) return;
  switch (segment_) {
    case SegmentState::kNone:
      phase_ = RecordingPhase::kIdle;
      pending_ = StopAsker::kNone;
      break;
    case SegmentState::kRecording: phase_ = RecordingPhase::kRunning; break;
    case SegmentState::kPaused: phase_ = RecordingPhase::kPaused; break;
  }
}

bool RecordingLifecycle::RememberStop(StopAsker asker) {
  if (!Waits(phase_)) return false;
  if (pending_ == StopAsker::kNone) pending_ = asker;
  return true;
}

StopAsker RecordingLifecycle::TakePendingStop() {
  // Reading clears it, so a remembered stop is acted on once.
  const StopAsker asker = pending_;
  pending_ = StopAsker::kNone;
  return asker;
}
