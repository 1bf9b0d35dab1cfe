// The recording's process-wide state: the current file and the recording with its phase, read by
// the panel, the region windows, the player and the shut-down routine.
#pragma once
#include <cstdint>

#include "recorder/engine/recording_phase.h"

struct CurrentFile {
  wchar_t wide[1000];  // what DirectShow and the shell are given
  char ansi[256];      // at most 255 characters: what command lines quote
  char name[256];      // the part after the last backslash
};

extern CurrentFile g_currentFile;

// Stores both forms of the path and its name. Paths longer than the ANSI copy are cut there.
void SetCurrentFile(const char* path);
// The same from a wide path, which stays whole in the wide form (the ANSI copy and the name
// show characters outside the code page as the system's default character).
void SetCurrentFileWide(const wchar_t* path);

// What a recording was started with: the format and media from the settings, the video bit rate
// and frame rate from the settings window's fields. Kept for its resumes (segments joined must
// match) and its status; the settings record itself is left as the user saved it.
struct RecordingParameters {
  int32_t protocol = 1;
  int32_t videoBitrate = 0;  // kbit/s
  int32_t audioBitrate = 0;  // kbit/s
  int32_t frameRate = 0;
  bool audioOnly = false;
  bool videoOnly = false;
};
// The settings record's values, as a recording without fields of its own (vidgrab) takes them.
RecordingParameters ParametersFromSettings();

// The recording: its phase and segment (recording_phase.h), what it started with, and what its
// watch and its segments need.
struct RecordingState {
  RecordingParameters params;    // those of the current (or last) recording
  RecordingLifecycle life;
  bool wasPaused = false;        // this recording has been paused at least once
  bool externalMode = false;     // the recording runs through vidgrab
  uint64_t earlierSegmentBytes = 0;  // bytes recorded before the current segment
  int64_t startTime = 0;         // local time (100-ns units) at which the current segment began
  bool quiet = false;            // started by the hot key: the panel tick stays silent
  bool blinkPhase = false;       // the Record button shows STOP_ON next
  bool relayWindowHidden = false;
  bool startTimeReset = false;   // vidgrab: the start time was taken again at its first file
  // A recording graph has been built since the last graph reset: its writer may hold the
  // current file open, so the pause does not move files under it.
  bool segmentGraphBuilt = false;
  // A join failed and the segments were kept as separate files: the stop must not put the
  // joined file in place of the current one.
  bool segmentsKeptApart = false;

  // A segment records (own graph or vidgrab): the recording-active flag. Not while paused.
  bool active() const { return life.SegmentRecording(); }
  // The segments recorded so far wait for a resume: the pause state.
  bool paused() const { return life.SegmentsPaused(); }
};

extern RecordingState g_recording;

// Owned by the settings window: set to 1 when the hot key acts, counted up by its timer and
// cleared after four counts (CountHotKeyStartFlag).
extern int g_hotKeyStartFlag;

// Local wall-clock time in 100-ns units on the file-time scale.
int64_t LocalTimeNow();
