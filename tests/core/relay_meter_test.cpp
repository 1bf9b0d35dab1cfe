// The relay program's pure rules: wave meter traces and geometry, WAV file names, trace
// colours and the strip's place above the panel.
#include <gtest/gtest.h>

#include <vector>

#include "protocol/hook_record.h"
#include "relay/relay_rules.h"
#include "relay/wave_trace.h"

namespace {

std::vector<uint8_t> Format(uint16_t tag, uint16_t channels, uint16_t bits, uint16_t align) {
  std::vector<uint8_t> f(18);
  proto::Put16(&f[0], tag);
  proto::Put16(&f[2], channels);
  proto::Put32(&f[4], 44100);
  proto::Put16(&f[12], align);
  proto::Put16(&f[14], bits);
  return f;
}

TEST(WaveTrace, SixteenBitStereoGivesOneMeanPerFrameAndEveryFourthIsDrawn) {
  std::vector<uint8_t> data(4000);
  for (size_t frame = 0; frame < 1000; ++frame) {
    proto::Put16(&data[frame * 4], uint16_t(int16_t(-1000)));
    proto::Put16(&data[frame * 4 + 2], uint16_t(int16_t(3000)));
  }
  relay::WaveTrace trace;
  ASSERT_TRUE(relay::FeedTrace(&trace, Format(1, 2, 16, 4).data(), data.data(), 4000, 4));
  ASSERT_EQ(trace.values.size(), 1000u);
  EXPECT_FLOAT_EQ(trace.values[0], 1000.0f);
  const auto points = relay::TracePoints(trace, 264, 30);
  ASSERT_EQ(points.size(), 250u);  // values 0, 4, ... 996
  EXPECT_EQ(points[0].x, 0);
  EXPECT_EQ(points[1].x, int(4.0 / 999 * 264));
  EXPECT_EQ(points.back().x, int(996.0 / 999 * 264));
}

TEST(WaveTrace, FormatsThatCannotBeDrawnAreRefused) {
  std::vector<uint8_t> data(400, 0x80);
  struct Case {
    const char* name;
    std::vector<uint8_t> format;
    uint32_t bytes;
    bool drawn;
  } cases[] = {
      {"8-bit mono", Format(1, 1, 8, 1), 400, true},
      {"no data", Format(1, 1, 8, 1), 0, false},
      {"not PCM", Format(3, 1, 32, 4), 400, false},
      {"24-bit PCM", Format(1, 2, 24, 6), 400, false},
      {"no block alignment", Format(1, 2, 16, 0), 400, false},
      {"no channels", Format(1, 0, 16, 4), 400, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    relay::WaveTrace trace;
    EXPECT_EQ(relay::FeedTrace(&trace, c.format.data(), c.bytes ? data.data() : nullptr, c.bytes, 4), c.drawn);
  }
  // Shorter than one block: a trace without values, which draws nothing.
  relay::WaveTrace trace;
  ASSERT_TRUE(relay::FeedTrace(&trace, Format(1, 2, 16, 4).data(), data.data(), 3, 4));
  EXPECT_TRUE(trace.values.empty());
  EXPECT_TRUE(relay::TracePoints(trace, 100, 30).empty());
}

TEST(WaveTrace, GridAndCentreLine) {
  EXPECT_EQ(relay::CentreLineY(30), 15);
  EXPECT_EQ(relay::GridLinesY(30), (std::vector<int>{17, 20, 22, 25, 27, 12, 10, 7, 5, 2}));
  // 8-bit 128 and 16-bit 0 both lie on the centre line; the extremes at the edges.
  relay::WaveTrace trace;
  std::vector<uint8_t> eight = {128, 0, 255};
  ASSERT_TRUE(relay::FeedTrace(&trace, Format(1, 1, 8, 1).data(), eight.data(), 3, 1));
  auto points = relay::TracePoints(trace, 100, 30);
  EXPECT_EQ(points[0].y, 15);
  EXPECT_EQ(points[1].y, 30);
  EXPECT_EQ(points[2].y, int(15 * (2 - 255.0 / 128)));
  std::vector<uint8_t> sixteen(4);
  proto::Put16(&sixteen[2], uint16_t(int16_t(-32768)));
  ASSERT_TRUE(relay::FeedTrace(&trace, Format(1, 1, 16, 2).data(), sixteen.data(), 4, 1));
  points = relay::TracePoints(trace, 100, 30);
  EXPECT_EQ(points[0].y, 15);
  EXPECT_EQ(points[1].y, 30);
  // One value: drawn at the left edge.
  ASSERT_TRUE(relay::FeedTrace(&trace, Format(1, 1, 16, 2).data(), sixteen.data(), 2, 1));
  points = relay::TracePoints(trace, 100, 30);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0].x, 0);
}

TEST(RelayRules, NamesColoursAndDocking) {
  EXPECT_EQ(relay::WaveFileName(L"C:\\Prog\\", 7, 255), L"C:\\Prog\\7_00FF.wav");
  EXPECT_EQ(relay::WaveFileName(L"C:\\Prog\\", 4294967295u, 32767), L"C:\\Prog\\4294967295_7FFF.wav");
  // Blue from the first value, green from the second, red from the third; 127..253 each.
  EXPECT_EQ(relay::TraceColour(0, 126, 127), (127u << 16) | (253u << 8) | 127u);
  EXPECT_EQ(relay::TraceColour(32767, 1, 253), ((32767 % 127 + 127u) << 16) | (128u << 8) | 253u);
  const relay::StripRect strip = relay::DockAbove(100, 200, 500, 20);
  EXPECT_EQ(strip.left, 101);
  EXPECT_EQ(strip.top, 180);
  EXPECT_EQ(strip.width, 398);
  EXPECT_EQ(strip.height, 20);
}

}  // namespace
