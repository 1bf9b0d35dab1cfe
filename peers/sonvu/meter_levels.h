// sonvu's measures (pure core): the peak of each channel of a buffer of 16-bit samples and the
// level it reports for a peak: 88 plus the level in dB relative to full scale.
#pragma once
#include <cstddef>
#include <cstdint>

namespace sonvu {

struct Peaks {
  int left = 0, right = 0;  // 0 to 32768
};

// Peaks of interleaved 16-bit samples; a mono buffer gives the same peak on both sides.
Peaks MeasurePeaks(const int16_t* samples, size_t frames, int channels);
// The larger of each channel's peaks.
Peaks Larger(const Peaks& a, const Peaks& b);
// 88 + 20 log10(peak / 32768), rounded, within 0 to 88: 88 is full scale, 28 is -60 dB, 0 is
// -88 dB or quieter (no level).
int ReportFromPeak(int peak);

}  // namespace sonvu
