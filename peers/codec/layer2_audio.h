// An MPEG-1 Layer II audio encoder (ISO/IEC 11172-3; pure core): 16-bit PCM at 32, 44.1 or
// 48 kHz, mono or stereo, into constant-rate frames of 1152 samples. A polyphase filter bank
// splits the signal into 32 sub-bands; each frame's bits go greedily to the sub-band whose
// quantisation noise stands highest above the threshold of hearing.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mpeg {

constexpr int kLayer2FrameSamples = 1152;

// True when the encoder takes this rate and channel count.
bool Layer2Supported(int sample_rate, int channels);
// The Layer II bit rate (bit/s) nearest to requested that the channel count may use (mono
// 32..192 kbit/s, stereo 64..384 kbit/s); ties go to the lower rate.
int Layer2BitRate(int requested_bps, int channels);

class Layer2Encoder {
 public:
  // False when the format is not supported. The bit rate is rounded with Layer2BitRate.
  bool Configure(int sample_rate, int channels, int bit_rate_bps);
  int SampleRate() const { return sample_rate_; }
  int Channels() const { return channels_; }
  int BitRate() const { return bit_rate_; }

  // Interleaved 16-bit samples, `frames` sample frames. Every completed frame is appended to
  // out; the rest waits for the next call.
  void Encode(const int16_t* samples, size_t frames, std::vector<uint8_t>* out);
  // Completes a partly filled frame with silence (nothing when none is pending).
  void Flush(std::vector<uint8_t>* out);
  // Sample frames waiting for the next frame.
  int Pending() const { return pending_; }
  int64_t FramesWritten() const { return frames_written_; }

 private:
  void EncodeFrame(std::vector<uint8_t>* out);
  void Analyse(int ch);

  int sample_rate_ = 0, channels_ = 0, bit_rate_ = 0;
  int table_ = 0;  // allocation table (0: a, 1: b, 2: c, 3: d)
  int pending_ = 0;
  int pad_rest_ = 0;
  int64_t frames_written_ = 0;
  std::vector<float> input_[2];   // a frame of samples, per channel, scaled to -1..1
  std::vector<float> history_[2]; // the analysis window's 512 newest samples, newest first
  float subband_[2][36][32] = {};
};

}  // namespace mpeg
