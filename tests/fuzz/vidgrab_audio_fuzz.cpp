// Any format packet and data packets: vidgrab takes the format or refuses it, and converts any
// data of a taken format to whole 16-bit stereo frames at about the expected count.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "peers/vidgrab/audio_convert.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t formatBytes = data[0] % 64;
  if (size < 1 + formatBytes) return 0;
  vidgrab::WaveFormat format;
  const char* why = nullptr;
  if (!vidgrab::ReadWaveFormat(data + 1, formatBytes, &format, &why)) {
    if (!why) __builtin_trap();
    return 0;
  }
  if (format.rate < 1000 || format.blockAlign <= 0) __builtin_trap();
  vidgrab::AudioConverter converter;
  converter.Reset(format);
  std::vector<int16_t> out;
  const uint8_t* p = data + 1 + formatBytes;
  size_t left = size - 1 - formatBytes;
  const size_t total = left;
  // Packets of sizes taken from the data itself.
  while (left) {
    const size_t n = 1 + p[0] % 97 < left ? 1 + p[0] % 97 : left;
    converter.Convert(p, n, &out);
    p += n;
    left -= n;
  }
  if (out.size() % 2) __builtin_trap();
  const double inFrames = double(total / size_t(format.blockAlign));
  const double expected = inFrames * vidgrab::kAudioRate / format.rate;
  if (double(out.size() / 2) > expected + 2) __builtin_trap();
  return 0;
}
