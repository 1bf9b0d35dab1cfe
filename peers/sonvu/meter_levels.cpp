#include "peers/sonvu/meter_levels.h"

#include <cmath>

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

int LevelFromPeak(int peak) {
  if (peak <= 0) return 0;
  const double level = kMaxLevel + 20.0 * std::log10(peak / 32768.0);
  const long rounded = std::lround(level);
  return rounded < 0 ? 0 : (rounded > kMaxLevel ? kMaxLevel : static_cast<int>(rounded));
}

uint32_t VolumeFromPercent(int percent) {
  if (percent < 0) percent = 0;
  if (percent > 100) percent = 100;
  const uint32_t v = static_cast<uint32_t>(percent) * 65535u / 100u;
  return v | v << 16;
}

int PercentFromVolume(uint32_t volume) {
  const uint32_t left = volume & 0xFFFF, right = volume >> 16;
  const uint32_t v = left > right ? left : right;
  return static_cast<int>((v * 100u + 32767u) / 65535u);
}

}  // namespace sonvu
