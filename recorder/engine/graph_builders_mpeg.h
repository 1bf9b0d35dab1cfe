// The MPEG-2 / MPEG-1 recording graph with the MainConcept filters: screen source into the
// MPEG-2 video encoder, audio capture into the Layer II encoder, both into the multiplexer,
// then the time marker and the sink that writes the current file.
#pragma once
#include "recorder/engine/graph_set.h"
#include "recorder/engine/recording_state.h"

// 1 when built, 0 after showing why not.
int BuildMpegGraph();
// Connects what BuildMpegGraph added and sets the video encoder's bit rates. 1 / 0.
int ConnectMpegGraph(const RecordingParameters& p = ParametersFromSettings());

// Writes value into the filter's IModuleConfig parameter keeping the variant type GetValue gave,
// then commits. True when reading, setting and committing all succeeded. A type that holds no
// number is not written (false).
bool SetModuleParameterKeepingType(IBaseFilter* filter, const GUID& parameter, long value);
// Sets a 32-bit integer parameter (clamped to 0..LONG_MAX) and commits it; false when the
// filter has no IModuleConfig or refuses it.
bool SetModuleInteger(IBaseFilter* filter, const GUID& parameter, LONGLONG value);
// The MPEG-2 encoder's three bit-rate parameters for R bit/s. False when it has no
// IModuleConfig.
bool SetVideoEncoderBitrates(IBaseFilter* encoder, LONGLONG bitsPerSecond);
