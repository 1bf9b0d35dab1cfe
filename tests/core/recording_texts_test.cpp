// The recording control's pure pieces: clipweld's command line, the shown running time, the
// info box and status texts, the start checks and the limits.
#include <gtest/gtest.h>

#include <limits>

#include "recorder/engine/clipweld_command.h"
#include "recorder/engine/elapsed_time.h"
#include "recorder/engine/recording_rules.h"
#include "recorder/engine/recording_texts.h"

namespace {

// Ten million ticks make a second, so the spans and times below are in 100-nanosecond units.
constexpr int64_t kSecond = 10000000;

// The command line begins with one blank, quotes every path and the window, always passes -a 1,
// and prints a negative position as it stands.
TEST(ClipweldCommand, OptionsInOrderBehindOneBlank) {
  ClipweldArgs a;
  a.output = "C:\\Rec\\Kel_Merged.wmv";
  a.input1 = "C:\\Rec\\Kel_Paused.wmv";
  a.input2 = "C:\\Rec\\Tavlo.wmv";
  a.window = "Vendral";
  EXPECT_EQ(ClipweldCommandLine(a),
            " -o \"C:\\Rec\\Kel_Merged.wmv\" -i1 \"C:\\Rec\\Kel_Paused.wmv\" -i2 "
            "\"C:\\Rec\\Tavlo.wmv\" -a 1 -pos 0 -w \"Vendral\"");
  a.position = -3;
  EXPECT_NE(ClipweldCommandLine(a).find(" -pos -3 -w "), std::string::npos);
}

TEST(ClipweldCommand, RefusesWhatACommandLineCannotCarry) {
  // The length-10 constructor keeps the embedded NUL, where a plain literal would end.
  const std::string bad[] = {std::string("C:\\a\0b.wmv", 10), "C:\\a\nb.wmv", "C:\\a\rb.wmv"};
  for (const auto& value : bad) {
    // A NUL, line feed or carriage return in any one of the four text fields empties the whole
    // command line.
    for (int field = 0; field < 4; ++field) {
      // The fields in order are output, both inputs, position and window.
      ClipweldArgs a{"o.wmv", "1.wmv", "2.wmv", 0, "Vendral"};
      std::string* target[] = {&a.output, &a.input1, &a.input2, &a.window};
      *target[field] = value;
      EXPECT_EQ(ClipweldCommandLine(a), "") << field;
    }
  }
}

// Fractions of a second are cut off and hours wrap at 24. Negative spans show zeros, and even the
// largest span keeps the eight-character form.
TEST(ElapsedTime, WrapsAfterADay) {
  struct Case { int64_t span; const char* text; } cases[] = {
      {0, "00:00:00"},
      {kSecond - 1, "00:00:00"},
      {9 * kSecond, "00:00:09"},
      {10 * kSecond, "00:00:10"},
      {(9 * 60 + 5) * kSecond, "00:09:05"},
      {(3600 + 60 + 1) * kSecond, "01:01:01"},
      {(23 * 3600 + 59 * 60 + 59) * kSecond, "23:59:59"},
      {24 * 3600 * kSecond, "00:00:00"},
      {25 * 3600 * kSecond, "01:00:00"},
      {-5 * kSecond, "00:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(ElapsedTimeText(c.span), c.text) << c.span;
  EXPECT_EQ(ElapsedTimeText(std::numeric_limits<int64_t>::max()).size(), 8u);
}

TEST(RecordingTexts, FormatAndMediaLines) {
  EXPECT_EQ(RecordingFormatLine(0, 1200, 128, 15), "MPEG-2, 1200, 128, 15");
  EXPECT_EQ(RecordingFormatLine(1, 300, 64, 5), "WM9, 300, 64, 5");
  EXPECT_EQ(RecordingFormatLine(2, 0, 0, 30), "MPEG-1, 0, 0, 30");
  EXPECT_EQ(RecordingFormatLine(3, 2000, 32, 10), "WM-MP4, 2000, 32, 10");
  // Indexes outside 0 to 3 give an empty line rather than a name.
  EXPECT_EQ(RecordingFormatLine(4, 1, 1, 1), "");
  EXPECT_EQ(RecordingFormatLine(-1, 1, 1, 1), "");

  // Setting both only-flags gives an empty line.
  struct Case { int audioOnly, videoOnly; const char* line; } cases[] = {
      {0, 0, "Media Type: video/audio"},
      {1, 0, "Media Type: audio"},
      {0, 1, "Media Type: video"},
      {1, 1, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(RecordingMediaLine(c.audioOnly, c.videoOnly), c.line);
}

TEST(RecordingTexts, InfoBoxAndStatus) {
  // Each info line starts with a blank and ends in CRLF, except the last; 1572864 bytes is 1.5 ×
  // 1048576, shown as 1.50 MB.
  EXPECT_EQ(RecordingInfoText("WM9, 1200, 128, 15", "Media Type: video/audio", 1572864,
                              "00:01:05"),
            " WM9, 1200, 128, 15\r\n Media Type: video/audio\r\n File Size: 1.50 MB\r\n"
            " File Time: 00:01:05");
  EXPECT_EQ(RecordingInfoText("", "", 0, "00:00:00"),
            " \r\n \r\n File Size: 0.00 MB\r\n File Time: 00:00:00");
  EXPECT_EQ(RecordingStatusText("Tavlo[2].wmv"), "Recording: Tavlo[2].wmv");
  EXPECT_EQ(RecordingStoppedText(0), "Recording Stopped: 0.00 MB");
  EXPECT_EQ(RecordingStoppedText(1048576), "Recording Stopped: 1.00 MB");
  // Sizes show two decimals of 1048576-byte megabytes: 5242 bytes is just under 0.005 MB and 5243
  // just over.
  EXPECT_EQ(RecordingStoppedText(5242), "Recording Stopped: 0.00 MB");
  EXPECT_EQ(RecordingStoppedText(5243), "Recording Stopped: 0.01 MB");  // rounded, not cut
  // Beyond 4 GB the size still counts (no 32-bit wrap).
  EXPECT_EQ(RecordingStoppedText(uint64_t(5) << 30), "Recording Stopped: 5120.00 MB");
}

TEST(RecordingTexts, EarlierPartsKeepTheExtension) {
  // The suffix goes before the last dot; with no dot, or only a leading one, it is appended.
  EXPECT_EQ(EarlierPartsName("Talk[2].wmv"), "Talk[2] (earlier parts).wmv");
  EXPECT_EQ(EarlierPartsName("Demo.AVI.avi"), "Demo.AVI (earlier parts).avi");
  EXPECT_EQ(EarlierPartsName("noext"), "noext (earlier parts)");
  EXPECT_EQ(EarlierPartsName(".wmv"), ".wmv (earlier parts)");
}

// Parsing skips leading whitespace, takes one sign and stops at the first non-digit. Hex, and a
// sign followed by a blank, give 0, and values past the int32 range saturate instead of wrapping.
TEST(RecordingRules, FieldIntegersReadLikeAtoi) {
  struct Case { const char* text; int32_t value; } cases[] = {
      {"1200", 1200}, {"  15", 15}, {"+7", 7}, {"-3", -3}, {"30 fps", 30}, {"", 0},
      {"abc", 0}, {"12a3", 12}, {"0x1F", 0}, {"\t\n 9", 9}, {"- 5", 0},
      {"2147483647", 2147483647}, {"2147483648", 2147483647}, {"99999999999999999999", 2147483647},
      {"-2147483648", -2147483647 - 1}, {"-99999999999999999999", -2147483647 - 1},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseFieldInteger(c.text), c.value) << c.text;
}

TEST(RecordingRules, FrameRateRange) {
  // Accepted frame rates run from 5 to 30 inclusive.
  for (int fps : {4, 31, 0, -5}) EXPECT_FALSE(FrameRateAccepted(fps)) << fps;
  for (int fps : {5, 15, 30}) EXPECT_TRUE(FrameRateAccepted(fps)) << fps;
}

// Formats 1 and 3 add the earlier segments' size to the current one, and the other formats report
// only the current size. The sum is 64-bit, so 0xFFFFFFFF + 2 reaches 0x100000001.
TEST(RecordingRules, SizeCountsEarlierSegmentsOnlyForWindowsMedia) {
  EXPECT_EQ(RecordedSize(1, 100, 50), 150u);
  EXPECT_EQ(RecordedSize(3, 100, 50), 150u);
  EXPECT_EQ(RecordedSize(0, 100, 50), 100u);
  EXPECT_EQ(RecordedSize(2, 100, 50), 100u);
  EXPECT_EQ(RecordedSize(1, 0xFFFFFFFFu, 2), 0x100000001u);
}

TEST(RecordingRules, Limits) {
  const uint64_t mb = 1048576;
  // A size limit of 0 means no limit, and a limit counts as reached at equality.
  struct SizeCase { uint64_t limit, size; bool reached; } sizes[] = {
      {0, 0, false}, {0, 1u << 31, false}, {mb, mb - 1, false}, {mb, mb, true}, {mb, mb + 1, true},
  };
  for (const auto& c : sizes) EXPECT_EQ(SizeLimitReached(c.limit, c.size), c.reached) << c.size;

  const int64_t start = 130000000000000000;
  // A time limit of 0 or less means no limit. Otherwise it is reached once now - start reaches max
  // seconds, and a clock before the start never reaches it.
  struct TimeCase { int32_t max; int64_t now; bool reached; } times[] = {
      {0, start + 100 * kSecond, false},
      {-1, start + 100 * kSecond, false},
      {10, start + 10 * kSecond - 1, false},
      {10, start + 10 * kSecond, true},
      {10, start + 11 * kSecond, true},
      {10, start - kSecond, false},
      {2147483647, start + 100 * kSecond, false},
  };
  for (const auto& c : times) EXPECT_EQ(TimeLimitReached(c.max, c.now, start), c.reached) << c.max;
}

TEST(RecordingRules, MergeMustHoldBothInputs) {
  const uint64_t mb = 1048576;
  // The merged file must outgrow each input, with slack below and above their sum. 8 MB less 60000
  // bytes passes, but output equal to the larger input fails even when the other input is only
  // 20000 bytes, and 19000 bytes over it passes.
  struct Case { uint64_t a, b, out; bool ok; } cases[] = {
      {5 * mb, 3 * mb, 8 * mb, true},               // a plain copy of both
      {5 * mb, 3 * mb, 8 * mb - 60000, true},       // one header and index fewer
      {5 * mb, 3 * mb, 8 * mb + 4096, true},
      {5 * mb, 3 * mb, 5 * mb, false},              // only the first input
      {5 * mb, 3 * mb, 3 * mb, false},              // only the second
      {5 * mb, 3 * mb, 10, false},
      {5 * mb, 3 * mb, 0, false},
      {1000 * mb, 2 * mb, 1000 * mb, false},        // a short last segment dropped
      {1000 * mb, 20000, 1000 * mb, false},         // a short compressed segment dropped
      {1000 * mb, 20000, 1000 * mb + 19000, true},  // its header fewer
      {40000, 33000, 40000, false},                 // two compressed seconds, one dropped
      {40000, 33000, 72000, true},
      {4000, 3000, 7000, true},                     // tiny inputs
      {4000, 3000, 3999, false},                    // smaller than an input
      {0, 0, 0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MergeHoldsBoth(c.a, c.b, c.out), c.ok) << c.a << " + " << c.b << " -> " << c.out;
}

TEST(RecordingRules, MergeMustSpanBothInputs) {
  const int64_t s = 10000000;
  // The output may fall a frame (s / 15) short of the sum, but keeping only a third of the segment
  // fails. An empty segment passes, and any negative duration fails.
  struct Case { int64_t a, b, out; bool ok; } cases[] = {
      {8 * s, s, 9 * s, true},                 // a second of a still screen joined
      {8 * s, s, 9 * s - s / 15, true},        // a frame short
      {8 * s, s, 8 * s, false},                // the segment dropped
      {8 * s, s, 8 * s + s / 3, false},        // most of it dropped
      {8 * s, s, 5 * s, false},                // part of the first lost
      {8 * s, 0, 8 * s, true},                 // an empty segment
      {-1, s, 9 * s, false},                   // a duration that could not be read
      {8 * s, -1, 9 * s, false},
      {8 * s, s, -1, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MergeSpansBoth(c.a, c.b, c.out), c.ok) << c.a << " + " << c.b << " -> " << c.out;
}

}  // namespace
