// The three Windows Media profile texts the ASF writer is configured with: video only, audio
// only, audio and video. Pure text; the file and the runtime calls live elsewhere.
#pragma once
#include <cstdint>
#include <string>

// Numbers of the Windows Media Audio stream for one audio bit rate (kbit/s).
struct WmAudioRow {
  int32_t kbps;
  int32_t streamBitrate;   // bit/s, as the codec reports it
  int32_t sampleSize;      // lsamplesize
  int32_t avgBytesPerSec;  // nAvgBytesPerSec
  int32_t blockAlign;      // nBlockAlign
  const char* codecData;
};

constexpr int kWmAudioRowCount = 6;
extern const WmAudioRow kWmAudioTable[kWmAudioRowCount];

// The row of an audio bit rate; null when the rate is not one of the table's.
const WmAudioRow* FindWmAudioRow(int32_t kbps);

// "32, 64, 96, 128, 192 or 256": the rates the table offers, for messages.
std::string WmAudioRatesText();

// Limits of the video profiles: a positive size, 32 to 6000 kbit/s, 5 to 30 frames per second.
bool WmVideoProfileInBounds(int32_t width, int32_t height, int32_t videoKbps, int32_t fps);

// The texts. Video values are expected within the bounds above (checked by the caller); a frame
// rate of 0 or less gives avgtimeperframe 0 rather than a division by zero.
std::string WmVideoOnlyProfileText(int32_t width, int32_t height, int32_t videoKbps, int32_t fps);
std::string WmAudioOnlyProfileText(const WmAudioRow& audio);
std::string WmAudioVideoProfileText(int32_t width, int32_t height, int32_t videoKbps,
                                    const WmAudioRow& audio, int32_t fps);
