// MPEG-1 Layer II audio from the PCM of a DirectShow audio pin, frame by frame with times
// (pure core): what the Windows Media stand-ins write as their compressed audio stream
// (WAVE_FORMAT_MPEG), at the bit rate asked for.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "peers/codec/layer2_audio.h"

namespace mpeg {

struct Layer2Frame {
  std::vector<uint8_t> bytes;  // one whole frame, header included
  int64_t time = 0;            // 100-ns units
  int64_t duration = 0;
};

class Layer2Stream {
 public:
  // PCM of 1 or 2 channels, 8 or 16 bits. Stereo under 64 kbit/s is coded as mono (Layer II
  // stereo starts at 64 kbit/s). False when Layer II cannot carry the rate.
  bool Open(int sample_rate, int channels, int bits_per_sample, int bit_rate);
  // PCM bytes (whole sample frames) starting at time. A start more than 100 ms away from
  // where the PCM before ended begins a new run there (the frame in progress is completed
  // with silence first). Every completed frame is appended to frames.
  void Add(const uint8_t* pcm, size_t bytes, int64_t time, std::vector<Layer2Frame>* frames);
  // Completes the frame in progress with silence.
  void Flush(std::vector<Layer2Frame>* frames);

  int SampleRate() const { return encoder_.SampleRate(); }
  int Channels() const { return encoder_.Channels(); }  // as coded
  int BitRate() const { return encoder_.BitRate(); }

 private:
  void Emit(std::vector<uint8_t>& bytes, std::vector<Layer2Frame>* frames);
  Layer2Encoder encoder_;
  int in_channels_ = 0, bits_ = 16;
  bool started_ = false;
  int64_t base_ = 0;          // time of the run's first sample
  int64_t samples_ = 0;       // sample frames given since
  int64_t frames_out_ = 0;    // Layer II frames produced since
  std::vector<int16_t> samples_buffer_;
  std::vector<uint8_t> coded_;
};

// The WAVEFORMATEX of the stream: WAVE_FORMAT_MPEG with the MPEG1WAVEFORMAT fields (Layer II,
// MPEG-1, its mode and bit rate); cbSize 22.
std::vector<uint8_t> Layer2WaveFormat(int sample_rate, int channels, int bit_rate);

// Coded silence for the stream a WAVE_FORMAT_MPEG format describes (as Layer2WaveFormat writes
// it): the whole frames nearest to `bytes` of that stream, appended to out. False when the
// format is no Layer II stream this encoder can write.
bool Layer2Silence(const uint8_t* wave_format, size_t format_bytes, uint64_t bytes, std::vector<uint8_t>* out);

}  // namespace mpeg
