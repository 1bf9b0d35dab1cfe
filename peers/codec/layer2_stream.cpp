/*
 * Turns timestamped PCM into Layer II frames, each with its own time and duration, and builds the
 * matching wave format block and runs of silent frames. Open sets up the inner encoder; Add
 * converts and feeds samples, restarting the timeline when input times drift; Emit stamps each
 * finished frame from base_ and the count of frames since the last restart. Flush encodes a
 * partial frame padded with silence, and Add calls it before a restart.
 */
#include "peers/codec/layer2_stream.h"

#include <algorithm>
#include <cstdlib>

namespace mpeg {

namespace {
// Times count in units of 100 ns, so one frame at 48 kHz lasts 1152 * 10^7 / 48000 = 240000 units.
constexpr int64_t kSecond = 10000000;
// Input more than 0.1 s from the time the stream expects starts a new timeline.
constexpr int64_t kResync = kSecond / 10;

void Le16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void Le32(std::vector<uint8_t>& b, uint32_t v) {
  Le16(b, v);
  Le16(b, v >> 16);
}
}  // namespace

bool Layer2Stream::Open(int sample_rate, int channels, int bits_per_sample, int bit_rate) {
  if ((channels != 1 && channels != 2) || (bits_per_sample != 8 && bits_per_sample != 16)) return false;
  // Stereo rates start at 64 kbit/s, so stereo input below that is coded as mono.
  const int coded = channels == 2 && bit_rate < 64000 ? 1 : channels;
  if (!encoder_.Configure(sample_rate, coded, bit_rate)) return false;
  in_channels_ = channels;
  bits_ = bits_per_sample;
  started_ = false;
  samples_ = frames_out_ = 0;
  return true;
}

void Layer2Stream::Emit(std::vector<uint8_t>& bytes, std::vector<Layer2Frame>* frames) {
  if (bytes.empty()) return;
  Layer2Frame f;
  f.bytes.swap(bytes);
  const int64_t rate = encoder_.SampleRate();
  // Computed from the frame count rather than by summing durations, so truncation does not
  // accumulate: at 44100 Hz each duration truncates to 261224.
  f.time = base_ + frames_out_ * kLayer2FrameSamples * kSecond / rate;
  f.duration = kLayer2FrameSamples * kSecond / rate;
  ++frames_out_;
  frames->push_back(std::move(f));
}

void Layer2Stream::Add(const uint8_t* pcm, size_t bytes, int64_t time, std::vector<Layer2Frame>* frames) {
  if (encoder_.SampleRate() == 0) return;
  const size_t block = static_cast<size_t>(in_channels_) * (bits_ / 8);
  size_t count = bytes / block;
  if (count == 0) return;
  const int64_t rate = encoder_.SampleRate();
  // The time the next input should carry if it follows the last without a gap.
  const int64_t expected = base_ + samples_ * kSecond / rate;
  if (!started_ || std::llabs(time - expected) > kResync) {
    // The partial frame is closed with silence and stamped on the old timeline before the base
    // moves.
    if (started_) Flush(frames);
    started_ = true;
    base_ = time;
    samples_ = frames_out_ = 0;
  }
  const int out_channels = encoder_.Channels();
  size_t done = 0;
  while (done < count) {
    // Feed no more than completes the frame in progress, so that each call yields at most
    // one frame and every frame gets its own time.
    const size_t n = std::min<size_t>(count - done, kLayer2FrameSamples - encoder_.Pending());
    samples_buffer_.resize(n * out_channels);
    for (size_t i = 0; i < n; ++i) {
      int v[2];
      for (int c = 0; c < in_channels_; ++c) {
        const uint8_t* p = pcm + (done + i) * block + c * (bits_ / 8);
        // 8-bit samples are unsigned and centred at 128; 16-bit samples are little-endian and
        // signed.
        v[c] = bits_ == 8 ? (p[0] - 128) << 8 : static_cast<int16_t>(p[0] | p[1] << 8);
      }
      // Stereo is averaged down to mono; mono input is copied to both channels.
      if (out_channels == 1)
        samples_buffer_[i] = static_cast<int16_t>(in_channels_ == 2 ? (v[0] + v[1]) / 2 : v[0]);
      else
        for (int c = 0; c < 2; ++c) samples_buffer_[i * 2 + c] = static_cast<int16_t>(v[in_channels_ == 2 ? c : 0]);
    }
    coded_.clear();
    encoder_.Encode(samples_buffer_.data(), n, &coded_);
    Emit(coded_, frames);
    done += n;
  }
  samples_ += static_cast<int64_t>(count);
}

void Layer2Stream::Flush(std::vector<Layer2Frame>* frames) {
  coded_.clear();
  encoder_.Flush(&coded_);
  Emit(coded_, frames);
}

std::vector<uint8_t> Layer2WaveFormat(int sample_rate, int channels, int bit_rate) {
  std::vector<uint8_t> f;
  Le16(f, 0x0050);  // WAVE_FORMAT_MPEG
  Le16(f, static_cast<uint32_t>(channels));
  Le32(f, static_cast<uint32_t>(sample_rate));
  Le32(f, static_cast<uint32_t>(bit_rate / 8));
  Le16(f, 1);   // frames differ by a padding byte: no fixed block
  Le16(f, 0);   // bits per sample: none for compressed audio
  // The 22 bytes of Layer II fields that follow.
  Le16(f, 22);  // cbSize
  Le16(f, 2);   // fwHeadLayer: Layer II
  Le32(f, static_cast<uint32_t>(bit_rate));
  Le16(f, channels == 1 ? 8 : 1);  // fwHeadMode: single channel or stereo
  Le16(f, 0);                      // fwHeadModeExt
  Le16(f, 1);                      // wHeadEmphasis: none
  Le16(f, 0x10 | 0x08);            // fwHeadFlags: MPEG-1, original
  Le32(f, 0);                      // dwPTSLow
  Le32(f, 0);                      // dwPTSHigh
  return f;
}

bool Layer2Silence(const uint8_t* f, size_t format_bytes, uint64_t bytes, std::vector<uint8_t>* out) {
  if (!f || format_bytes < 16) return false;
  auto u16 = [f](int at) { return static_cast<uint32_t>(f[at] | f[at + 1] << 8); };
  auto u32 = [&u16](int at) { return u16(at) | u16(at + 2) << 16; };
  // avg_bytes is the byte rate; 48000 bytes/s is the 384 kbit/s ceiling, and the rate must be an
  // exact Layer II rate.
  const uint32_t avg_bytes = u32(8);
  Layer2Encoder encoder;
  if (u16(0) != 0x0050 || avg_bytes == 0 || avg_bytes > 48000 ||
      !encoder.Configure(static_cast<int>(u32(4)), static_cast<int>(u16(2)), static_cast<int>(avg_bytes * 8)) ||
      encoder.BitRate() != static_cast<int>(avg_bytes * 8))
    return false;
  // Frames at this rate last 1152 samples; the count is rounded to the nearest.
  const uint64_t frame_bytes_x1000 = uint64_t(avg_bytes) * kLayer2FrameSamples * 1000 / uint64_t(encoder.SampleRate());
  // For example 24000 bytes/s at 48000 Hz gives 576000 (576 bytes a frame), so 1152000 bytes make
  // 2000 frames.
  const uint64_t frames = (bytes * 1000 + frame_bytes_x1000 / 2) / frame_bytes_x1000;
  const std::vector<int16_t> zeros(static_cast<size_t>(kLayer2FrameSamples) * encoder.Channels(), 0);
  for (uint64_t i = 0; i < frames; ++i) encoder.Encode(zeros.data(), kLayer2FrameSamples, out);
  return true;
}

}  // namespace mpeg
