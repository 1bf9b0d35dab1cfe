// The hook record as the relay program reads it and the hook library writes it, the format
// the relay sends and writes, and how a receiver reads packet notices.
#include <gtest/gtest.h>

#include <vector>

#include "protocol/hook_record.h"
#include "protocol/names.h"
#include "protocol/packet.h"

namespace {

using proto::Put16;
using proto::Put32;

// 18 bytes of WAVEFORMATEX.
std::vector<uint8_t> Format(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint16_t cbSize) {
  std::vector<uint8_t> f(18);
  // Block alignment is channels × bits / 8, and the average byte rate is rate × alignment. For
  // stereo 16-bit at 44100 Hz that gives 4 and 176400. The fields then go at the standard
  // WAVEFORMATEX offsets 0 to 16.
  const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  Put16(&f[0], tag);
  Put16(&f[2], channels);
  Put32(&f[4], rate);
  Put32(&f[8], rate * align);
  Put16(&f[12], align);
  Put16(&f[14], bits);
  Put16(&f[16], cbSize);
  return f;
}

struct Block {
  // Starts as a zeroed buffer of exactly one hook block, so any field that Record leaves alone
  // reads as zero.
  std::vector<uint8_t> bytes = std::vector<uint8_t>(proto::kHookBlockSize, 0);
  // A record: format at 1052, extra bytes behind it, the length field at lengthAt.
  Block& Record(uint32_t kind, const std::vector<uint8_t>& format, uint32_t extra, uint32_t length) {
    Put32(&bytes[proto::kHookOwnerId], 77);
    Put32(&bytes[proto::kHookStreamId], 5);
    // The kind goes in the high 16 bits and 0x1234 fills the low half, so a passing Kind() check
    // shows the reader keeps only the high half.
    Put32(&bytes[proto::kHookRecordType], (kind << 16) | 0x1234);
    std::copy(format.begin(), format.end(), bytes.begin() + proto::kHookWaveFormat);
    // The extra bytes count up from 0xE0, which lets the FormatBytes test find the first and last
    // of them by value.
    for (uint32_t i = 0; i < extra; ++i) bytes[proto::kHookFormatExtra + i] = uint8_t(0xE0 + i);
    Put32(&bytes[proto::kHookFormatExtra + extra], length);
    // The data is clipped at the block's end, so the cases with too-long lengths still write
    // inside the buffer.
    for (uint32_t i = 0; i < length && 1074 + extra + i < bytes.size(); ++i) bytes[1074 + extra + i] = uint8_t(i);
    return *this;
  }
};

TEST(HookRecord, ReadsTheRecordsTheBlockCanHold) {
  const auto pcm = Format(1, 2, 44100, 16, 0);
  // cbSize is 22 here, but nothing is written behind the format, and the reader must still look
  // for the length at 1070.
  const auto pcmWithExtra = Format(1, 2, 44100, 16, 22);  // PCM: cbSize says nothing
  const auto adpcm = Format(2, 1, 22050, 4, 32);
  struct Case {
    const char* name;
    std::vector<uint8_t> format;
    uint32_t extraWritten, length;
    bool readable;
    uint32_t lengthAt;  // where the reader must have found the length
  } cases[] = {
      {"pcm data", pcm, 0, 4000, true, 1070},
      {"pcm, no data", pcm, 0, 0, true, 1070},
      {"pcm with a non-zero cbSize: length still at 1070", pcmWithExtra, 0, 100, true, 1070},
      {"non-pcm with extra bytes", adpcm, 32, 500, true, 1102},
      {"largest pcm data", pcm, 0, 64448, true, 1070},
      {"pcm data one byte too long", pcm, 0, 64449, false, 0},
      {"largest data behind 32 extra bytes", adpcm, 32, 64416, true, 1102},
      {"one byte more behind extra bytes", adpcm, 32, 64417, false, 0},
      {"length that wraps 32 bits", pcm, 0, 0xFFFFFFF0u, false, 0},
      {"extra bytes reach past the record area", Format(2, 1, 8000, 4, 65535), 0, 0, false, 0},
      {"extra bytes leave no room for the length", Format(2, 1, 8000, 4, 64449), 0, 0, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Block block;
    block.Record(proto::kHookData, c.format, c.extraWritten, c.length);
    proto::HookRecordView r;
    // Preset so that a refusal can be seen to leave the view as it was.
    r.streamId = 999;
    ASSERT_EQ(proto::ReadHookRecord(block.bytes.data(), block.bytes.size(), &r), c.readable);
    if (!c.readable) {
      EXPECT_EQ(r.streamId, 999u) << "a refused record leaves the result untouched";
      continue;
    }
    EXPECT_EQ(r.ownerId, 77u);
    EXPECT_EQ(r.streamId, 5u);
    EXPECT_EQ(r.Kind(), proto::kHookData);
    EXPECT_EQ(r.dataLength, c.length);
    if (c.length) {
      // The view points into the block itself, 4 bytes past the length field, rather than holding
      // a copy.
      EXPECT_EQ(r.data, block.bytes.data() + c.lengthAt + 4);
      EXPECT_LE(c.lengthAt + 4 + c.length, proto::kHookRecordEnd);
    } else {
      // A record with no data gives a null pointer, not a pointer to an empty area.
      EXPECT_EQ(r.data, nullptr);
    }
  }
}

TEST(HookRecord, ABlockSmallerThanTheHookBlockIsNotRead) {
  Block block;
  block.Record(proto::kHookOpen, Format(1, 2, 44100, 16, 0), 0, 0);
  proto::HookRecordView r;
  // One byte short of a full block, or a null block, is refused before any field is read.
  EXPECT_FALSE(proto::ReadHookRecord(block.bytes.data(), proto::kHookBlockSize - 1, &r));
  EXPECT_FALSE(proto::ReadHookRecord(nullptr, proto::kHookBlockSize, &r));
}

TEST(HookRecord, FormatSentAndWrittenIsPcmWithoutExtraOrTheWholeNonPcmFormat) {
  Block pcm;
  pcm.Record(proto::kHookOpen, Format(1, 2, 48000, 16, 22), 0, 0);
  proto::HookRecordView r;
  ASSERT_TRUE(proto::ReadHookRecord(pcm.bytes.data(), pcm.bytes.size(), &r));
  std::vector<uint8_t> bytes = proto::FormatBytes(r);
  ASSERT_EQ(bytes.size(), 18u);
  // The 22 written as cbSize is not passed on: a PCM format goes out as exactly 18 bytes.
  EXPECT_EQ(proto::Get16(&bytes[16]), 0) << "cbSize of a PCM format goes out as 0";
  EXPECT_EQ(proto::Get32(&bytes[4]), 48000u);

  Block adpcm;
  adpcm.Record(proto::kHookOpen, Format(2, 1, 22050, 4, 32), 32, 0);
  ASSERT_TRUE(proto::ReadHookRecord(adpcm.bytes.data(), adpcm.bytes.size(), &r));
  bytes = proto::FormatBytes(r);
  // A non-PCM format goes out with its cbSize extra bytes, 18 + 32 = 50, copied from behind the
  // format.
  ASSERT_EQ(bytes.size(), 50u);
  EXPECT_EQ(bytes[18], 0xE0);
  EXPECT_EQ(bytes[49], 0xE0 + 31);
}

TEST(HookRecord, WriterAndReaderAgree) {
  const auto format = Format(1, 1, 8000, 8, 0);
  std::vector<uint8_t> data(3000, 0x81);
  const uint16_t name[] = {'p', 'l', 'a', 'y', 0};
  proto::HookRecordSpec spec;
  spec.ownerId = 4242;
  spec.sourceName = name;
  spec.streamId = 9;
  spec.kind = proto::kHookData;
  spec.format = format.data();
  spec.data = data.data();
  spec.dataLength = uint32_t(data.size());
  // The block is filled with 0xCC, so any field the writer leaves unset reads back as 0xCC rather
  // than a convenient zero.
  std::vector<uint8_t> block(proto::kHookBlockSize, 0xCC);
  ASSERT_TRUE(proto::WriteHookRecord(block.data(), block.size(), spec));
  proto::HookRecordView r;
  ASSERT_TRUE(proto::ReadHookRecord(block.data(), block.size(), &r));
  EXPECT_EQ(r.ownerId, 4242u);
  EXPECT_EQ(r.streamId, 9u);
  EXPECT_EQ(r.Kind(), proto::kHookData);
  EXPECT_EQ(r.dataLength, 3000u);
  EXPECT_EQ(std::vector<uint8_t>(r.data, r.data + r.dataLength), data);
  // SourceName returns the name without its terminator.
  EXPECT_EQ(proto::SourceName(r), (std::vector<uint16_t>{'p', 'l', 'a', 'y'}));

  // A name without a terminator is cut at its field; data that does not fit is refused.
  std::vector<uint16_t> longName(700, 'x');
  longName.push_back(0);
  spec.sourceName = longName.data();
  ASSERT_TRUE(proto::WriteHookRecord(block.data(), block.size(), spec));
  ASSERT_TRUE(proto::ReadHookRecord(block.data(), block.size(), &r));
  // Of the 700 units only 519 are kept, the size the name field allows.
  EXPECT_EQ(proto::SourceName(r).size(), 519u);
  // One byte over the writer's limit for a format with no extra bytes: the write must fail.
  spec.dataLength = proto::MaxHookDataLength(0) + 1;
  std::vector<uint8_t> big(spec.dataLength);
  spec.data = big.data();
  EXPECT_FALSE(proto::WriteHookRecord(block.data(), block.size(), spec));
}

TEST(PacketNotice, ReceiversReadKindsAndSizes) {
  struct Case {
    uintptr_t wParam, lParam;
    bool readable;
    size_t bytes;
  } cases[] = {
      {0, proto::kPacketHello, true, 0},   {18, proto::kPacketFormat, true, 18},
      {63999, proto::kPacketData, true, 63999}, {64000, proto::kPacketData, false, 0},
      {0, proto::kPacketData, false, 0},   {0, proto::kPacketClosed, true, 0},
      {12, 4, false, 0},                   {uintptr_t(-1), proto::kPacketFormat, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.wParam << "/" << c.lParam);
    proto::PacketNotice notice;
    const char* why = nullptr;
    ASSERT_EQ(proto::ReadPacketNotice(c.wParam, c.lParam, &notice, &why), c.readable);
    if (c.readable)
      EXPECT_EQ(notice.bytes, c.bytes);
    else
      EXPECT_NE(why, nullptr);
  }
}

}  // namespace
