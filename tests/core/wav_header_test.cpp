#include "peers/wav_dest/wav_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}
std::string TagAt(const std::vector<uint8_t>& b, size_t at) {
  return std::string(reinterpret_cast<const char*>(&b[at]), 4);
}

// 16-bit stereo PCM at 44100 Hz as a WAVEFORMATEX would hold it (cbSize 0).
const uint8_t kPcm[18] = {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0, 0, 0};

TEST(WavHeader, PcmHeaderIsTheCanonical44Bytes) {
  uint32_t fmt = wav::FmtChunkBytes(1, 0, sizeof kPcm);
  ASSERT_EQ(16u, fmt);
  std::vector<uint8_t> h = wav::Header(kPcm, fmt, 176400);
  ASSERT_EQ(44u, h.size());
  EXPECT_EQ(44u, wav::HeaderBytes(fmt));
  EXPECT_EQ("RIFF", TagAt(h, 0));
  EXPECT_EQ(36u + 176400u, U32At(h, 4));
  EXPECT_EQ("WAVE", TagAt(h, 8));
  EXPECT_EQ("fmt ", TagAt(h, 12));
  EXPECT_EQ(16u, U32At(h, 16));
  EXPECT_EQ(0, std::memcmp(&h[20], kPcm, 16));
  EXPECT_EQ("data", TagAt(h, 36));
  EXPECT_EQ(176400u, U32At(h, 40));
}

TEST(WavHeader, FmtChunkSizeFollowsTheFormatTag) {
  struct Case {
    uint16_t tag, extra;
    uint32_t block, want;
  } cases[] = {
      {1, 0, 18, 16},   // PCM: the standard 16 bytes, cbSize not written
      {1, 22, 40, 16},  // PCM ignores a stray cbSize
      {1, 0, 14, 0},    // too short to be a format
      {3, 0, 18, 18},   // IEEE float: cbSize written
      {0x55, 12, 30, 30},
      {0x55, 12, 29, 0},  // extra bytes claimed but missing
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.want, wav::FmtChunkBytes(c.tag, c.extra, c.block)) << c.tag << "/" << c.extra;
}

TEST(WavHeader, OddSizesArePaddedForRiff) {
  // A 5-byte format block (odd) is padded to keep chunks on even offsets.
  const uint8_t fmt[5] = {1, 2, 3, 4, 5};
  std::vector<uint8_t> h = wav::Header(fmt, 5, 3);
  ASSERT_EQ(wav::HeaderBytes(5), h.size());
  EXPECT_EQ(12u + 8u + 6u + 8u, h.size());
  EXPECT_EQ(5u, U32At(h, 16));
  EXPECT_EQ(0, h[25]);
  EXPECT_EQ("data", TagAt(h, 26));
  EXPECT_EQ(3u, U32At(h, 30));
  // RIFF counts the data's pad byte; "data" does not.
  EXPECT_EQ(h.size() - 8 + 3 + 1, U32At(h, 4));
}

TEST(WavHeader, DataBeyondFourGigabytesIsCappedSoSizesStayTrue) {
  uint64_t max = wav::MaxDataBytes(16);
  EXPECT_EQ(0u, max % 2);
  std::vector<uint8_t> h = wav::Header(kPcm, 16, max);
  EXPECT_EQ(0xFFFFFFFFull - 1, U32At(h, 4));  // RIFF size = 36 + max, the largest even value
  EXPECT_EQ(max, U32At(h, 40));
  std::vector<uint8_t> over = wav::Header(kPcm, 16, uint64_t{1} << 33);
  EXPECT_EQ(h, over);
}

}  // namespace
