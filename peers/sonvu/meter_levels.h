// sonvu's measures (pure core): the peak of each channel of a buffer of 16-bit samples, the
// level it reports (0 to 60: decibels above -60 dB full scale; the report adds 88), and the
// wave volume word from a slider position and back.
#pragma once
#include <cstddef>
#include <cstdint>

namespace sonvu {

constexpr int kMaxLevel = 60;  // full scale; 0 is -60 dB or quieter

struct Peaks {
  int left = 0, right = 0;  // 0 to 32768
};

// Peaks of interleaved 16-bit samples; a mono buffer gives the same peak on both sides.
Peaks MeasurePeaks(const int16_t* samples, size_t frames, int channels);
// The larger of each channel's peaks.
Peaks Larger(const Peaks& a, const Peaks& b);
// 60 + 20 log10(peak / 32768), rounded, within 0 to 60.
int LevelFromPeak(int peak);

// The wave volume word for a slider position 0..100 (both channels, 0 to 65535 each; positions
// outside are taken as the nearest end).
uint32_t VolumeFromPercent(int percent);
// The position of a volume word: the louder channel, rounded to the nearest percent.
int PercentFromVolume(uint32_t volume);

}  // namespace sonvu
