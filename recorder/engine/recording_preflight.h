// The recordings folder checked when Record is pressed, before anything is named or built:
// there (the default folder is made again), writable, and with room for a minute.
#pragma once
#include <cstdint>

// True when the recording may start. A missing or unwritable folder is reported and the
// settings window shown; a new recording (not a resume) on a drive with less room than one
// minute at the rates (kbit/s) asks whether to record anyway.
bool RecordingFolderReady(bool newRecording, int32_t videoKbps);
