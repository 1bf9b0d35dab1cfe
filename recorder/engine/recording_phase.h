// The recording's phase and the rules by which its operations nest.
//
// Every operation of the recording control waits with the messages flowing (Pump-waits, sends
// with a time-out, message boxes, clipweld's polls), so a button press, the hot key or a panel
// tick can arrive in the middle of another operation. The phase is what the recording is doing
// as the rest of the program sees it; it decides what such an arrival may do. The segment is
// what the graph holds: inside an operation the two differ (a stop of a paused recording
// resumes and pauses again on its way to the end, and stays "stopping" throughout).
#pragma once
#include <cstdint>

enum class RecordingPhase : uint8_t {
  kIdle,      // no recording
  kStarting,  // the record operation starts a new recording
  kRunning,   // a segment records; no operation runs
  kPausing,   // the pause operation ends the segment and joins it to the earlier ones
  kPaused,    // the segments recorded so far wait on disk; no operation runs
  kResuming,  // the pause operation starts a new segment of the paused recording
  kStopping,  // the stop operation finalises the recording
};

enum class SegmentState : uint8_t {
  kNone,       // nothing recorded or kept for a resume
  kRecording,  // a segment is recorded (the recording-active flag)
  kPaused,     // the earlier segments are kept for a resume (pause state 2)
};

// Who asked for a stop that came while an operation was running.
enum class StopAsker : uint8_t { kNone, kButton, kHotKey };

enum class Press : uint8_t { kRecord, kStopArea, kPlayPause, kHotKey };

enum class PressOutcome : uint8_t {
  kStart,        // the record operation starts a recording (quietly for the hot key)
  kRecordStops,  // the record operation's stop branch: every segment before a pause is kept
  kStop,         // the stop operation (while paused it resumes first, then ends that segment)
  kPauseOperation,  // pause, resume, control the player or play the current file
  kRemember,     // a stop during a start, pause or resume: carried out when that has ended
  kIgnore,
};

// What a press does in a phase.
PressOutcome OutcomeOf(RecordingPhase phase, Press press);
// What a remembered stop does once the operation it waited for has ended in phase.
PressOutcome PendingStopOutcome(RecordingPhase phase);

const char* PhaseName(RecordingPhase phase);

class RecordingLifecycle {
 public:
  // Given by each Begin to the End of the same operation. Only an operation that begins in a
  // phase where nothing runs (idle, running, paused) owns a phase; one that runs inside another
  // one's (the stop's own resume and join, the pause operation's start of a segment, a stop
  // after a failed start or join) changes none.
  struct Ticket {
    bool owner = false;
  };

  RecordingPhase phase() const { return phase_; }
  SegmentState segment() const { return segment_; }

  // An operation runs and waits: presses, the hot key and the tick leave the recording to it.
  bool Busy() const;
  // A recording exists in any phase: its format, folder, rates and files are fixed until it has
  // stopped.
  bool InProgress() const { return phase_ != RecordingPhase::kIdle; }
  bool SegmentRecording() const { return segment_ == SegmentState::kRecording; }
  bool SegmentsPaused() const { return segment_ == SegmentState::kPaused; }

  // The record operation's start: false when one is already starting (a nested call), or a
  // resume has already begun its segment. Idle becomes starting, paused becomes resuming.
  bool BeginStart(Ticket& ticket);
  // Running becomes pausing, paused resuming. Idle keeps its phase: the operation plays a file
  // or controls the player, which is no part of the recording.
  Ticket BeginPause();
  // Idle, running and paused become stopping. A stop inside another operation (a failed start,
  // resume or join, the stop's own steps) is one of that operation's steps: the phase stays
  // until that operation ends, so nothing starts on a graph set still being reset.
  Ticket BeginStop();
  // Settles the phase from the segment (idle, running or paused) when the ticket's owner still
  // holds it. A recording that ends idle has nothing left to stop: a remembered stop is dropped.
  void End(const Ticket& ticket);

  void SegmentStarts() { segment_ = SegmentState::kRecording; }
  void SegmentsKept() { segment_ = SegmentState::kPaused; }
  void SegmentGone() { segment_ = SegmentState::kNone; }
  // The graph was reset: no segment records any more; kept segments stay kept.
  void GraphGone() {
    if (segment_ == SegmentState::kRecording) segment_ = SegmentState::kNone;
  }

  // A stop asked for while an operation runs: kept (the first asker wins) during a start, a
  // pause or a resume, and true; during a stop it is that stop already, and false.
  bool RememberStop(StopAsker asker);
  StopAsker pendingStop() const { return pending_; }
  StopAsker TakePendingStop();

 private:
  RecordingPhase phase_ = RecordingPhase::kIdle;
  SegmentState segment_ = SegmentState::kNone;
  StopAsker pending_ = StopAsker::kNone;

  Ticket Own(RecordingPhase phase);
};
