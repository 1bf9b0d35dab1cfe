// The Windows Media MPEG4 recording graph: the screen source through the colour space converter
// into the MPEG-4 codec, and the audio capture device uncompressed, into an AVI file.
#pragma once
#include <cstdint>

#include "recorder/engine/recording_state.h"

// Builds and connects the graph. 1 when built, 0 after showing why not.
int BuildMpeg4AviGraph(const RecordingParameters& p = ParametersFromSettings());

// The multiplexer's interleave time in 100-ns units: whole tenths of the frame rate in seconds
// plus one frame. A frame rate that is not positive (never accepted by the recording control)
// gives one second instead of a division by zero.
inline int64_t AviInterleaveTime(int32_t frameRate) {
  if (frameRate <= 0) return 10000000;
  return int64_t(frameRate / 10) * 10000000 + 10000000 / frameRate;
}

// The codec's data rate in bit/s for a video bit rate in kbit/s (the settings file may hold any
// number: negative gives 0, which leaves the codec's own rate, and the product stays in 32 bits).
inline unsigned long CodecBitRate(int32_t kbit) {
  if (kbit <= 0) return 0;
  return kbit > 4000000 ? 4000000000ul : static_cast<unsigned long>(kbit) * 1000ul;
}

// Sizes the audio capture's buffers are suggested with (-1 leaves the value to the filter).
constexpr long kAviAudioBufferCount = -1;
constexpr long kAviAudioBufferSize = 37500;
constexpr long kAviAudioBufferAlign = -1;
constexpr long kAviAudioBufferPrefix = -1;
constexpr long kAviMasterStream = 1;
