/*
 * Reduces interleaved 16-bit sample buffers to per-channel peak magnitudes, merges two peak sets
 * channel by channel, and turns a peak into a decibel level relative to full scale 32768, shifted
 * by proto::kLevelOffset and clamped.
 */
#include "peers/sonvu/meter_levels.h"

#include <cmath>

#include "protocol/names.h"

namespace sonvu {

Peaks MeasurePeaks(const int16_t* samples, size_t frames, int channels) {
  Peaks p;
  if (!samples || channels < 1) return p;
  for (size_t i = 0; i < frames; ++i) {
    const int16_t* frame = samples + i * static_cast<size_t>(channels);
    const int l = std::abs(int(frame[0]));
    const int r = channels > 1 ? std::abs(int(frame[1])) : l;
    if (l > p.left) p.left = l;
    if (r > p.right) p.right = r;
  }
  return p;
}

Peaks Larger(const Peaks& a, const Peaks& b) {
  Peaks p;
  p.left = a.left > b.left ? a.left : b.left;
  p.right = a.right > b.right ? a.right : b.right;
  return p;
}

int ReportFromPeak(int peak) {
  if (peak <= 0) return 0;
  // For a peak of 16384, 20·log10(0.5) ≈ -6.02, which gives kLevelOffset minus 6. A peak of 32768
  // (abs of -32768) gives exactly kLevelOffset, the ceiling the clamp keeps.
  const long rounded = std::lround(proto::kLevelOffset + 20.0 * std::log10(peak / 32768.0));
  return rounded < 0 ? 0 : (rounded > proto::kLevelOffset ? proto::kLevelOffset : static_cast<int>(rounded));
}

}  // namespace sonvu
