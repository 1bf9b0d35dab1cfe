// The Layer II audio encoder: frame layout and rate, and what ffmpeg decodes from it against
// the source, on a table of formats and bit rates.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "peers/codec/layer2_audio.h"
#include "tests/core/ffmpeg_run.h"

using namespace mpeg;

namespace {

// Three tones a channel (a different set on each), 2 s.
std::vector<int16_t> Tones(int rate, int channels, int seconds) {
  const double kPi = 3.14159265358979323846;
  std::vector<int16_t> pcm(static_cast<size_t>(rate) * seconds * channels);
  for (size_t i = 0; i < pcm.size() / channels; ++i)
    for (int c = 0; c < channels; ++c) {
      const double t = static_cast<double>(i) / rate;
      pcm[i * channels + c] = static_cast<int16_t>(8000 * std::sin(2 * kPi * (440 + 110 * c) * t) +
                                                   4000 * std::sin(2 * kPi * 2500 * t) +
                                                   2000 * std::sin(2 * kPi * (5000 + 300 * c) * t));
    }
  return pcm;
}

// Frame lengths from the headers; fails on a lost sync.
std::vector<int> FrameLengths(const std::vector<uint8_t>& s, int rate) {
  std::vector<int> lengths;
  const int kbps[15] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
  size_t pos = 0;
  while (pos + 4 <= s.size()) {
    const uint8_t* h = &s[pos];
    if (h[0] != 0xFF || (h[1] & 0xFE) != 0xFC) {  // sync, MPEG-1, Layer II
      ADD_FAILURE() << "no frame header at byte " << pos;
      break;
    }
    const int length = 144 * kbps[h[2] >> 4] * 1000 / rate + ((h[2] >> 1) & 1);
    lengths.push_back(length);
    pos += static_cast<size_t>(length);
  }
  EXPECT_EQ(pos, s.size());
  return lengths;
}

}  // namespace

TEST(Layer2Audio, BitRatesRoundToTheNearestTheModeAllows) {
  struct Case { int requested, channels, chosen; } cases[] = {
      {128000, 2, 128000}, {256000, 2, 256000}, {32000, 2, 64000}, {1000000, 2, 384000},
      {200000, 2, 192000}, {300000, 1, 192000}, {50000, 1, 48000}, {0, 1, 32000}};
  for (const Case& c : cases) EXPECT_EQ(Layer2BitRate(c.requested, c.channels), c.chosen) << c.requested;
  EXPECT_TRUE(Layer2Supported(44100, 2));
  EXPECT_FALSE(Layer2Supported(22050, 2));
  EXPECT_FALSE(Layer2Supported(48000, 3));
}

TEST(Layer2Audio, FramesKeepTheExactRateAndFlushCompletesTheLast) {
  Layer2Encoder e;
  ASSERT_TRUE(e.Configure(44100, 2, 128000));
  const std::vector<int16_t> pcm = Tones(44100, 2, 2);
  std::vector<uint8_t> out;
  // In uneven pieces: the frames do not depend on how the samples arrive.
  size_t done = 0;
  for (size_t piece = 1000; done < pcm.size() / 2; piece += 777) {
    const size_t n = std::min(piece, pcm.size() / 2 - done);
    e.Encode(&pcm[done * 2], n, &out);
    done += n;
  }
  EXPECT_EQ(e.Pending(), static_cast<int>(88200 % 1152));
  e.Flush(&out);
  EXPECT_EQ(e.Pending(), 0);
  const std::vector<int> lengths = FrameLengths(out, 44100);
  ASSERT_EQ(static_cast<int64_t>(lengths.size()), e.FramesWritten());
  EXPECT_EQ(lengths.size(), 88200 / 1152 + 1u);
  // 417 or 418 bytes (padding), averaging 144 * 128000 / 44100.
  long total = 0;
  for (int l : lengths) {
    EXPECT_TRUE(l == 417 || l == 418) << l;
    total += l;
  }
  EXPECT_NEAR(static_cast<double>(total) / lengths.size(), 144.0 * 128000 / 44100, 0.05);
}

// ffmpeg decodes the stream to the source: the filter bank's delay is 481 samples.
TEST(Layer2AudioFfmpeg, DecodesToTheSourceOnATableOfFormats) {
  if (!testing_ffmpeg::Installed()) GTEST_SKIP() << "ffmpeg is not installed";
  struct Case { int rate, channels, bit_rate; double min_snr_db; } cases[] = {
      {44100, 2, 256000, 30}, {44100, 2, 128000, 30}, {48000, 2, 192000, 28},
      {32000, 2, 192000, 24}, {44100, 1, 64000, 28},  {48000, 2, 64000, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " ch, " << c.bit_rate);
    const std::vector<int16_t> pcm = Tones(c.rate, c.channels, 2);
    Layer2Encoder e;
    ASSERT_TRUE(e.Configure(c.rate, c.channels, c.bit_rate));
    std::vector<uint8_t> stream, raw;
    e.Encode(pcm.data(), pcm.size() / c.channels, &stream);
    e.Flush(&stream);
    std::string why;
    ASSERT_TRUE(testing_ffmpeg::Run(stream, "-f mp3", "-f s16le -acodec pcm_s16le", &raw, &why)) << why;
    std::vector<int16_t> decoded(raw.size() / 2);
    std::memcpy(decoded.data(), raw.data(), decoded.size() * 2);
    const size_t delay = 481 * c.channels;
    ASSERT_GE(decoded.size(), pcm.size());
    double signal = 0, noise = 0;
    // The first and last 0.1 s aside (the filter bank starts and ends in silence).
    for (size_t i = c.rate / 10 * c.channels; i + delay < decoded.size() && i < pcm.size() - c.rate / 10 * c.channels; ++i) {
      const double a = pcm[i], d = decoded[i + delay] - a;
      signal += a * a;
      noise += d * d;
    }
    EXPECT_GT(10 * std::log10(signal / noise), c.min_snr_db);
    // The rate the frames carry: the configured one.
    EXPECT_NEAR(stream.size() * 8.0 / (e.FramesWritten() * 1152.0 / c.rate), c.bit_rate, c.bit_rate * 0.01);
  }
}
