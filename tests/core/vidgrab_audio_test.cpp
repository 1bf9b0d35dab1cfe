// vidgrab's audio: the wave formats packets may carry, their conversion to 16-bit stereo at
// 44100 Hz, and where late audio goes on the recording's time line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "peers/vidgrab/audio_convert.h"

using vidgrab::AudioConverter;
using vidgrab::WaveFormat;

namespace {

// Appends v lowest byte first, using exactly the given number of bytes and dropping any higher
// ones, so Put(b, 0x12345678, 3) pushes 0x78, 0x56, 0x34.
void Put(std::vector<uint8_t>& b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// WAVEFORMATEX bytes; extensible formats get the 22 bytes of WAVEFORMATEXTENSIBLE.
std::vector<uint8_t> Format(uint16_t tag, int channels, int rate, int bits, uint16_t subTag = 0,
                            int blockAlign = -1) {
  std::vector<uint8_t> b;
  // By default the block size is derived from the channels and bits, for example 2 * 16 / 8 = 4.
  // Callers pass it explicitly to build a block size that disagrees with the bits, or for MP3,
  // where bits is 0.
  if (blockAlign < 0) blockAlign = channels * bits / 8;
  Put(b, tag, 2);
  Put(b, uint32_t(channels), 2);
  Put(b, uint32_t(rate), 4);
  // Bytes per second is the rate times the block size, for example 44100 * 4 = 176400 for 16-bit
  // stereo.
  Put(b, uint32_t(rate * blockAlign), 4);
  Put(b, uint32_t(blockAlign), 2);
  Put(b, uint32_t(bits), 2);
  // Every tag but 0xFFFE ends after a cbSize of 0, so the block is 18 bytes.
  if (tag != 0xFFFE) {
    Put(b, 0, 2);
    return b;
  }
  // An extensible format claims 22 more bytes: valid bits, channel mask, the two-byte subtype and
  // a fixed tail, for 40 bytes in all.
  Put(b, 22, 2);
  Put(b, uint32_t(bits), 2);  // valid bits
  Put(b, 3, 4);               // front left and right
  // These fixed bytes follow the subtype. RefusesWhatItCannotConvert flips the last of them to
  // make a format of another kind.
  const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  Put(b, subTag, 2);
  b.insert(b.end(), tail, tail + 14);
  return b;
}

// Records a test failure with the reader's reason when the bytes are refused, but still returns f
// as it stands.
WaveFormat Read(const std::vector<uint8_t>& bytes) {
  WaveFormat f;
  const char* why = nullptr;
  EXPECT_TRUE(vidgrab::ReadWaveFormat(bytes.data(), bytes.size(), &f, &why)) << why;
  return f;
}

// Sends all the data through a freshly reset converter in a single call. The result is interleaved
// left and right samples.
std::vector<int16_t> Convert(const WaveFormat& f, const std::vector<uint8_t>& data) {
  AudioConverter c;
  c.Reset(f);
  std::vector<int16_t> out;
  c.Convert(data.data(), data.size(), &out);
  return out;
}

}  // namespace

// Tag 3 and extensible subtype 3 must read as float. Extensible subtype 1 must read as integer
// PCM.
TEST(VidgrabAudio, ReadsTheFormatsProgramsPlay) {
  const struct {
    std::vector<uint8_t> bytes;
    int channels, rate, bits;
    bool isFloat;
  } cases[] = {
      {Format(1, 2, 44100, 16), 2, 44100, 16, false},
      {Format(1, 1, 8000, 8), 1, 8000, 8, false},
      {Format(1, 6, 48000, 24), 6, 48000, 24, false},
      {Format(3, 2, 48000, 32), 2, 48000, 32, true},
      {Format(0xFFFE, 2, 48000, 32, 3), 2, 48000, 32, true},
      {Format(0xFFFE, 2, 96000, 16, 1), 2, 96000, 16, false},
  };
  for (const auto& c : cases) {
    const WaveFormat f = Read(c.bytes);
    EXPECT_EQ(f.channels, c.channels);
    EXPECT_EQ(f.rate, c.rate);
    EXPECT_EQ(f.bits, c.bits);
    EXPECT_EQ(f.isFloat, c.isFloat);
  }
}

TEST(VidgrabAudio, RefusesWhatItCannotConvert) {
  auto shortExtensible = Format(0xFFFE, 2, 48000, 16, 1);
  // Cutting to 30 bytes leaves more than the 18-byte base but less than the 40 bytes an extensible
  // format claims.
  shortExtensible.resize(30);
  auto foreignSub = Format(0xFFFE, 2, 48000, 16, 1);
  foreignSub.back() ^= 1;
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"too short", std::vector<uint8_t>(10, 0)},
      {"MP3", Format(0x55, 2, 44100, 0, 0, 1)},
      {"12-bit PCM", Format(1, 2, 44100, 12, 0, 3)},
      {"16-bit float", Format(3, 2, 44100, 16)},
      {"block size off", Format(1, 2, 44100, 16, 0, 3)},
      {"no channels", Format(1, 0, 44100, 16, 0, 0)},
      {"rate 0", Format(1, 2, 0, 16)},
      {"extensible cut short", shortExtensible},
      {"extensible of another kind", foreignSub},
  };
  for (const auto& c : cases) {
    WaveFormat f;
    const char* why = nullptr;
    EXPECT_FALSE(vidgrab::ReadWaveFormat(c.bytes.data(), c.bytes.size(), &f, &why)) << c.what;
    EXPECT_NE(why, nullptr) << c.what;
  }
}

TEST(VidgrabAudio, SameFormatPassesUnchanged) {
  std::vector<uint8_t> data;
  std::vector<int16_t> want;
  // 16-bit stereo at 44100 Hz is already the output format, so the same values serve as input
  // bytes and as the expected samples.
  for (int i = 0; i < 1000; ++i) {
    const int16_t l = int16_t(i * 31 - 15000), r = int16_t(-i * 17);
    Put(data, uint16_t(l), 2);
    Put(data, uint16_t(r), 2);
    want.push_back(l);
    want.push_back(r);
  }
  EXPECT_EQ(Convert(Read(Format(1, 2, 44100, 16)), data), want);
}

TEST(VidgrabAudio, ChannelsAndSampleSizes) {
  // One sample frame of each at half scale, repeated: the output holds that value on both sides.
  const struct {
    const char* what;
    std::vector<uint8_t> format;
    std::vector<uint8_t> frame;
    int16_t left, right;
  } cases[] = {
      {"8-bit mono", Format(1, 1, 44100, 8), {0xC0}, 16384, 16384},
      {"24-bit stereo", Format(1, 2, 44100, 24), {0, 0, 0x40, 0, 0, 0xC0}, 16384, -16384},
      {"32-bit stereo", Format(1, 2, 44100, 32), {0, 0, 0, 0x40, 0, 0, 0, 0}, 16384, 0},
      {"float stereo, clipped", Format(3, 2, 44100, 32), {0, 0, 0, 0x3F, 0, 0, 0x20, 0x41}, 16384, 32767},
      {"6 channels: the first two", Format(1, 6, 44100, 16), {0, 0x40, 0, 0xC0, 0xFF, 0x7F, 0xFF, 0x7F, 0, 0, 0, 0}, 16384, -16384},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> data;
    for (int i = 0; i < 100; ++i) data.insert(data.end(), c.frame.begin(), c.frame.end());
    const auto out = Convert(Read(c.format), data);
    // At the same rate, 100 input frames give 100 stereo frames, which is 200 samples.
    ASSERT_EQ(out.size(), 200u) << c.what;
    EXPECT_NEAR(out[100], c.left, 1) << c.what;
    EXPECT_NEAR(out[101], c.right, 1) << c.what;
  }
}

TEST(VidgrabAudio, ResamplesToTheFilesRate) {
  // One second of a 1 kHz tone at 48000 Hz: one second at 44100 Hz, still 1 kHz (zero crossings).
  std::vector<uint8_t> data;
  for (int i = 0; i < 48000; ++i) {
    // A 1 kHz tone sampled at 48000 Hz has 48 samples per cycle.
    const int16_t v = int16_t(std::lround(16000 * std::sin(2 * 3.14159265358979323846 * 1000 * i / 48000.0)));
    Put(data, uint16_t(v), 2);
  }
  const auto out = Convert(Read(Format(1, 1, 48000, 16)), data);
  EXPECT_NEAR(double(out.size() / 2), 44100, 2);
  int crossings = 0;
  for (size_t i = 2; i < out.size(); i += 2)
    if ((out[i - 2] < 0) != (out[i] < 0)) ++crossings;
  // Only left samples are compared, stepping by 2. Each of the 1000 cycles crosses zero twice.
  EXPECT_NEAR(crossings, 2000, 4);
}

TEST(VidgrabAudio, PacketsSplitAnywhereGiveTheSameSamples) {
  std::vector<uint8_t> data;
  // Put keeps the low 24 bits of i * 7919.
  for (int i = 0; i < 3000; ++i) Put(data, uint32_t(i * 7919), 3);  // 24-bit mono at 32000 Hz
  const WaveFormat f = Read(Format(1, 1, 32000, 24));
  const auto whole = Convert(f, data);
  AudioConverter c;
  c.Reset(f);
  std::vector<int16_t> pieces;
  for (size_t at = 0; at < data.size();) {
    // Piece sizes run from 1 to 7 bytes depending on the offset, so pieces end in the middle of
    // 3-byte samples. The converter must carry the partial bytes into the next call.
    const size_t n = std::min<size_t>(data.size() - at, 1 + at % 7);  // sizes cut through samples
    c.Convert(data.data() + at, n, &pieces);
    at += n;
  }
  EXPECT_EQ(pieces, whole);
}

TEST(VidgrabAudio, LateAudioGetsSilenceInFront) {
  // Arrival counts ticks, 10000 to a millisecond, matching the case comments that read 150 * ms as
  // 150 ms.
  const int64_t ms = 10000;
  const struct {
    int64_t arrival;
    uint64_t written, silence;
  } cases[] = {
      {0, 0, 0},                       // at the start
      {150 * ms, 0, 0},                // 150 ms late: within the tolerance
      {1000 * ms, 0, 44100},           // a second late: a second of silence
      {1000 * ms, 22050, 22050},
      {1000 * ms, 44100, 0},           // on time
      {1000 * ms, 88200, 0},           // early: stays where it is
      {3600LL * 1000 * ms, 0, 3600ULL * 44100},  // an hour without sound, no overflow
  };
  // For example, arrival at 1000 ms with 22050 frames written (half a second at 44100 Hz) calls
  // for 44100 - 22050 = 22050 frames of silence.
  for (const auto& c : cases)
    EXPECT_EQ(vidgrab::SilenceBefore(c.arrival, c.written), c.silence) << c.arrival << " " << c.written;
}
