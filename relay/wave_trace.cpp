#include "relay/wave_trace.h"

#include <cstring>

namespace relay {

bool FeedTrace(WaveTrace* trace, const uint8_t* format18, const uint8_t* data, uint32_t bytes,
               int32_t step) {
  const proto::WaveFormatFields f = proto::ReadWaveFormatFields(format18);
  const bool drawable = data && bytes > 0 && f.formatTag == proto::kWaveFormatPcm &&
                        (f.bitsPerSample == 8 || f.bitsPerSample == 16) && f.blockAlign > 0 &&
                        f.channels > 0;
  if (!drawable) return false;
  trace->step = step;
  std::memcpy(trace->format, format18, sizeof trace->format);
  const uint32_t frames = bytes / f.blockAlign;
  if (trace->values.size() != frames) trace->values.assign(frames, 0.0f);
  // A block may be wider than the channels' samples; only whole samples inside it are read.
  const uint32_t sampleBytes = f.bitsPerSample / 8;
  const uint32_t samples = f.blockAlign / sampleBytes;
  for (uint32_t i = 0; i < frames; ++i) {
    const uint8_t* block = data + static_cast<size_t>(i) * f.blockAlign;
    double sum = 0;
    for (uint32_t s = 0; s < samples; ++s) {
      if (sampleBytes == 1)
        sum += block[s];
      else
        sum += static_cast<int16_t>(proto::Get16(block + 2 * s));
    }
    trace->values[i] = static_cast<float>(sum / f.channels);
  }
  return true;
}

int CentreLineY(int height) { return static_cast<int>(height * 0.5); }

std::vector<int> GridLinesY(int height) {
  const double half = height * 0.5;
  const double g = half / 6;
  std::vector<int> lines;
  for (int i = 1; i <= 5; ++i) lines.push_back(static_cast<int>(half + i * g));
  for (int i = 1; i <= 5; ++i) lines.push_back(static_cast<int>(half - i * g));
  return lines;
}

std::vector<MeterPoint> TracePoints(const WaveTrace& trace, int width, int height) {
  std::vector<MeterPoint> points;
  const size_t count = trace.values.size();
  if (count == 0) return points;
  const int bits = proto::ReadWaveFormatFields(trace.format).bitsPerSample;
  const double half = height * 0.5;
  const size_t step = trace.step > 0 ? static_cast<size_t>(trace.step) : 1;
  for (size_t index = 0; index < count; index += step) {
    const double x = count > 1 ? static_cast<double>(index) / (count - 1) * width : 0.0;
    const double v = trace.values[index];
    double y;
    if (bits == 16)
      y = v < 0 ? half * (1 - v / 32768) : v > 0 ? half * (1 - v / 32767) : half;
    else
      y = half * (2 - v / 128);
    points.push_back({static_cast<int>(x), static_cast<int>(y)});
  }
  return points;
}

}  // namespace relay
