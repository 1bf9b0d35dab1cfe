// Pausing and resuming a recording, and joining the segments of a paused Windows Media
// recording with the outside program clipweld.
#pragma once
#include <cstdint>
#include <string>

// Pauses or resumes the recording, controls the built-in player's playback, or (idle) plays the
// current file.
void PauseOperation();

// Ends the running segment of a pause: its graph is reset, the panel shown.
void SegmentEnd();
// Appends the segment just ended (the current file) to the joined file. 1 when done. 0 when it
// could not be done: then every segment is still on disk, under a name the user was told.
int SegmentJoin();

struct ClipweldResult {
  bool finished = false;  // ended on its own within the polls
  uint32_t exitCode = 0;  // when finished
};
// Runs "<program folder>\clipweld.exe" hidden with output o, inputs i1 and i2 and position n,
// and polls it once a second for at most 60 seconds. 0 (after a message) when an input cannot be
// opened, the command line cannot carry the paths, or the program cannot be started. A clipweld
// still running after the polls is ended, so that the segment files are free again.
int RunClipweld(const std::string& i1, const std::string& i2, const std::string& o, int32_t n,
                ClipweldResult& result);

// Idle: the recordings browser when there is no current file, else the player or the shell.
void IdlePlay();
