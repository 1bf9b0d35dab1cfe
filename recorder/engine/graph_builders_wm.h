// The Windows Media 9 recording graph: the screen source and the audio branch (capture device,
// ACM Wrapper) into the WM ASF Writer, which encodes with the profile file written just before.
#pragma once
#include "recorder/engine/recording_state.h"

// 1 when built, 0 after showing why not. Audio Only leaves out the screen source, Video Only
// the audio branch. (Without parameters: the settings record's.)
int BuildWindowsMediaGraph(const RecordingParameters& p = ParametersFromSettings());
// Connects what BuildWindowsMediaGraph added. 1 / 0 (message shown).
int ConnectWindowsMediaGraph(const RecordingParameters& p = ParametersFromSettings());
