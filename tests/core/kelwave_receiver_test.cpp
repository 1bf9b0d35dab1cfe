// The KelWave receiver stand-in: the WAV file it writes from format and data packets and what
// it counts.
#include <gtest/gtest.h>

#include <vector>

#include "peers/kelwave/wave_receiver.h"
#include "protocol/hook_record.h"
#include "tests/support/memory_bytes.h"

namespace {

std::vector<uint8_t> Pcm(uint16_t channels, uint32_t rate, uint16_t bits) {
  // The same 18-byte layout as a PCM WAVEFORMATEX, with cbSize left at zero from the vector's
  // initial bytes.
  std::vector<uint8_t> f(18);
  const uint16_t align = uint16_t(channels * bits / 8);
  proto::Put16(&f[0], 1);
  proto::Put16(&f[2], channels);
  proto::Put32(&f[4], rate);
  proto::Put32(&f[8], rate * align);
  proto::Put16(&f[12], align);
  proto::Put16(&f[14], bits);
  return f;
}

// Time stamps here are in 100-ns units, so 10000 of them make one millisecond.
constexpr int64_t kMs = 10000;

TEST(KelWaveReceiver, WritesTheFirstFormatAndItsDataAndCountsTheRest) {
  MemoryBytes file;
  kelwave::WaveReceiver receiver(&file);
  const auto stereo = Pcm(2, 44100, 16), mono = Pcm(1, 8000, 8);
  const std::vector<uint8_t> tenth(17640, 0x11);  // 100 ms of stereo
  // This packet arrives before any format, so its data has nowhere to go and is expected among the
  // dropped.
  receiver.Packet(proto::kPacketData, tenth.data(), tenth.size(), 0);  // before any format
  receiver.Packet(proto::kPacketHello, nullptr, 0, 0);
  receiver.Packet(proto::kPacketFormat, stereo.data(), stereo.size(), 0);
  for (int i = 0; i < 5; ++i) receiver.Packet(proto::kPacketData, tenth.data(), tenth.size(), i * 100 * kMs);
  receiver.Packet(proto::kPacketFormat, mono.data(), mono.size(), 500 * kMs);
  // This data follows a mono format, but the file is already stereo, so it is counted as dropped
  // and not written.
  receiver.Packet(proto::kPacketData, tenth.data(), 800, 500 * kMs);  // not the file's format
  receiver.Packet(proto::kPacketClosed, nullptr, 0, 600 * kMs);
  receiver.Packet(proto::kPacketFormat, stereo.data(), stereo.size(), 700 * kMs);
  // The same stereo format as the file's, so this packet's 17640 bytes are written. Six stereo
  // packets in all reach the file.
  receiver.Packet(proto::kPacketData, tenth.data(), tenth.size(), 700 * kMs);
  receiver.Dropped();
  ASSERT_TRUE(receiver.Finish());

  const kelwave::Counts& c = receiver.counts();
  // Thirteen Packet calls and the Dropped call make 14. The three dropped are the early data, the
  // mono data and the Dropped call.
  EXPECT_EQ(c.packets, 14u);
  EXPECT_EQ(c.hellos, 1u);
  EXPECT_EQ(c.formats, 3u);
  EXPECT_EQ(c.dataPackets, 8u);
  EXPECT_EQ(c.closed, 1u);
  EXPECT_EQ(c.droppedPackets, 3u);
  EXPECT_EQ(c.gaps, 0u);  // a new stream after a close starts its own clock
  EXPECT_EQ(c.dataBytes, 6u * 17640);
  // A PCM file: 44-byte header with the real sizes, then the data.
  ASSERT_EQ(file.bytes.size(), 44u + 6 * 17640);
  EXPECT_EQ(std::string(file.bytes.begin(), file.bytes.begin() + 4), "RIFF");
  // The RIFF size is the file minus its first 8 bytes: 36 header bytes plus 6 × 17640 of data.
  EXPECT_EQ(proto::Get32(&file.bytes[4]), 36u + 6 * 17640);
  EXPECT_EQ(proto::Get32(&file.bytes[16]), 16u);
  EXPECT_EQ(proto::Get16(&file.bytes[22]), 2);
  EXPECT_EQ(proto::Get32(&file.bytes[40]), 6u * 17640);
  EXPECT_NE(receiver.Report().find("format 1 2 44100 16"), std::string::npos);
}

TEST(KelWaveReceiver, AudioArrivingLaterThanItsPlaceCountsAsAGap) {
  MemoryBytes file;
  kelwave::WaveReceiver receiver(&file);
  const auto stereo = Pcm(2, 44100, 16);
  const std::vector<uint8_t> tenth(17640);
  receiver.Packet(proto::kPacketFormat, stereo.data(), stereo.size(), 0);
  // Each packet holds 100 ms. The 150 ms delay at 450 must not count as a gap, and only the
  // arrival at 1200 does.
  const int64_t arrivals[] = {0, 100, 200, 450, 500, 1200, 1300, 1400};  // ms; 1200 is 600 ms late
  for (int64_t at : arrivals) receiver.Packet(proto::kPacketData, tenth.data(), tenth.size(), at * kMs);
  EXPECT_EQ(receiver.counts().gaps, 1u);
}

TEST(KelWaveReceiver, AFailedWriteIsReported) {
  MemoryBytes file;
  file.failAt = 100;
  kelwave::WaveReceiver receiver(&file);
  const auto stereo = Pcm(2, 44100, 16);
  const std::vector<uint8_t> data(400);
  receiver.Packet(proto::kPacketFormat, stereo.data(), stereo.size(), 0);
  receiver.Packet(proto::kPacketData, data.data(), data.size(), 0);
  // 44 header bytes plus 400 data bytes go past failAt's 100, so Finish must report the failure.
  EXPECT_FALSE(receiver.Finish());
}

}  // namespace
