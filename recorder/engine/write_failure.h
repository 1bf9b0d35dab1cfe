// A recording whose file can no longer be written (drive full, drive or folder gone): noted when
// the graph or vidgrab reports it, then ended by the panel tick with one message that says
// what happened, how long the saved part is and where it is.
#pragma once
#include <cstdint>

// A graph event while recording: the errors that end a graph's streaming are noted.
void NoteGraphError(long code, intptr_t param1);
// Forgets a failure of an earlier recording (every start).
void ForgetWriteFailure();
// The panel tick's first step: ends the recording when a failure was noted (or vidgrab ended
// on a failed write). True when it did.
bool EndRecordingAfterWriteFailure();
