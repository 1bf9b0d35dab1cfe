// The audio vidgrab receives in packets (any PCM or float format a program plays) converted to
// the one format its files carry, 16-bit stereo at 44100 Hz, and placed on the recording's
// time line (pure core).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vidgrab {

constexpr int kAudioRate = 44100;
constexpr int kAudioChannels = 2;  // 16-bit samples, interleaved

struct WaveFormat {
  int channels = 0;
  int rate = 0;
  int blockAlign = 0;
  int bits = 0;          // container bits of one sample: 8, 16, 24, 32 or 64
  bool isFloat = false;  // IEEE float (32 or 64 bits) rather than integer PCM
};

// The format a receiver assumes for data that came without a format packet.
WaveFormat DefaultWaveFormat();

// Reads a WAVEFORMATEX (18 bytes plus cbSize, little-endian) as a packet carries it. Accepts
// PCM, IEEE float and WAVE_FORMAT_EXTENSIBLE of either; false for anything else (compressed
// formats, inconsistent fields), with the reason in *why.
bool ReadWaveFormat(const uint8_t* data, size_t size, WaveFormat* out, const char** why);

// Converts a stream of one format to 16-bit stereo at kAudioRate: the first two channels (a
// mono stream on both), linear interpolation between neighbouring sample frames. Bytes of an
// incomplete sample frame wait for the next call.
class AudioConverter {
 public:
  void Reset(const WaveFormat& format);
  // Appends the converted sample frames (2 values each) to *out.
  void Convert(const uint8_t* data, size_t size, std::vector<int16_t>* out);

 private:
  void Frame(const uint8_t* p, float* left, float* right) const;

  WaveFormat format_;
  std::vector<uint8_t> partial_;  // an incomplete block from the previous call
  bool primed_ = false;
  float prevLeft_ = 0, prevRight_ = 0;  // the input frame before the current one
  double step_ = 1;                     // input frames per output frame
  double position_ = 1;                 // of the next output frame, from the previous frame
};

// Sample frames of silence to put before audio that arrives at arrival (100-ns units since the
// recording started) when written frames are already in the file: the gap in whole frames
// when the audio is more than 200 ms late, else 0. Audio that is early is never moved.
uint64_t SilenceBefore(int64_t arrival, uint64_t written, int rate = kAudioRate);

}  // namespace vidgrab
