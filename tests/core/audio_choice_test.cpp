// The audio test's verdict, the proposed input line and the volume slider's scale.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recorder/audio/audio_verdict.h"
#include "recorder/audio/input_choice.h"
#include "recorder/audio/volume_scale.h"

using namespace audio;

namespace {

struct FedVerdict {
  Verdict verdict = Verdict::kNone;
  int atReport = 0;  // 1-based report that decided
  VerdictStep step;
};

// Feeds the noise reports, then the rest, each to both channels unless given as pairs.
FedVerdict Feed(const std::vector<int>& noise, const std::vector<int>& after) {
  VerdictState s;
  StartVerdict(s);
  std::vector<int> all = noise;
  all.insert(all.end(), after.begin(), after.end());
  FedVerdict r;
  for (size_t i = 0; i < all.size(); ++i) {
    const VerdictStep step = FeedVerdict(s, all[i], all[i]);
    if (step.verdict != Verdict::kNone) {
      if (r.verdict != Verdict::kNone) ADD_FAILURE() << "a second verdict at report " << i + 1;
      r = {step.verdict, int(i) + 1, step};
    }
  }
  return r;
}

std::vector<int> Repeat(int value, int n) { return std::vector<int>(size_t(n), value); }

}  // namespace

TEST(AudioVerdict, LevelsAgainstTheMeasuredNoise) {
  // The first ten reports measure the noise (the tenth closes the measurement uncounted).
  const std::vector<int> quietRoom = Repeat(30, 10);  // -58 dB
  const struct {
    const char* name;
    std::vector<int> noise, after;
    Verdict verdict;
    int atReport;
  } cases[] = {
      {"loud sound", quietRoom, {30, 30, 80}, Verdict::kRecordingOk, 13},
      {"exactly 20 dB above is not enough", quietRoom, Repeat(50, 76), Verdict::kNotAvailable, 86},
      {"21 dB above is", quietRoom, {51}, Verdict::kRecordingOk, 11},
      {"silence", Repeat(0, 10), Repeat(0, 100), Verdict::kNotAvailable, 86},
      // With a silent room any level of 21 or more (-67 dB) is sound.
      {"sound after silence", Repeat(0, 10), {20, 21}, Verdict::kRecordingOk, 12},
      {"reports without a level are left out of the noise",
       {0, -5, 0, 0, 0, 0, 0, 0, 60, 0}, {80, 81}, Verdict::kRecordingOk, 12},
      {"the tenth report is not part of the noise", {10, 10, 10, 10, 10, 10, 10, 10, 10, 88},
       {31}, Verdict::kRecordingOk, 11},
      {"nothing before the measurement ends", Repeat(88, 10), {}, Verdict::kNone, 0},
  };
  for (const auto& c : cases) {
    const FedVerdict r = Feed(c.noise, c.after);
    EXPECT_EQ(r.verdict, c.verdict) << c.name;
    EXPECT_EQ(r.atReport, c.atReport) << c.name;
  }
}

TEST(AudioVerdict, PerChannelReportsAndTheRunningTest) {
  VerdictState s;
  // No test running: nothing is measured or decided.
  for (int i = 0; i < 100; ++i) EXPECT_EQ(FeedVerdict(s, 88, 88).verdict, Verdict::kNone);
  StartVerdict(s);
  for (int i = 0; i < 10; ++i) FeedVerdict(s, 40, 20);
  EXPECT_EQ(s.noiseLeft, -48);
  EXPECT_EQ(s.noiseRight, -68);
  const VerdictStep step = FeedVerdict(s, 50, 41);  // the right channel is 21 dB above its noise
  EXPECT_EQ(step.verdict, Verdict::kRecordingOk);
  EXPECT_EQ(step.left, -38);
  EXPECT_EQ(step.right, -47);
  EXPECT_EQ(FeedVerdict(s, 88, 88).verdict, Verdict::kNone);  // one verdict per test
  // A new test measures again.
  StartVerdict(s);
  for (int i = 0; i < 10; ++i) FeedVerdict(s, 70, 70);
  EXPECT_EQ(FeedVerdict(s, 88, 88).verdict, Verdict::kNone);
  EndVerdict(s);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(FeedVerdict(s, 0, 0).verdict, Verdict::kNone);
}

TEST(InputChoice, TheLastLineThatHearsPlaybackIsProposed) {
  const struct {
    std::vector<std::string> lines;
    int proposal;
  } cases[] = {
      {{"Microphone", "Stereo Mix", "Line In"}, 1},
      {{"Stereo Mix", "Wave Out Mix", "Microphone"}, 1},
      {{"STEREO MIX"}, 0},
      {{"Stereo-Mix", "Line In"}, -1},
      {{"StereoMix", "CD Player"}, 0},
      {{"Mic", "What You Hear"}, 1},
      {{"waveout", "Master Volume"}, 1},
      {{}, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(ProposedInput(c.lines), c.proposal) << c.lines.size();
}

TEST(VolumeScale, PositionsAndVolumeWords) {
  const struct {
    int position;
    uint32_t volume;
  } cases[] = {{0, 0}, {-4, 0}, {50, 0x7FFF7FFF}, {100, 0xFFFFFFFF}, {130, 0xFFFFFFFF}, {1, 0x028F028F}};
  for (const auto& c : cases) EXPECT_EQ(VolumeFromSlider(c.position), c.volume) << c.position;
  // The louder channel counts.
  EXPECT_EQ(SliderFromVolume(0x0000FFFF), 100);
  EXPECT_EQ(SliderFromVolume(0xFFFF0000), 100);
  EXPECT_EQ(SliderFromVolume(0x80000000), 50);
  EXPECT_EQ(SliderFromVolume(0), 0);
  // Every position set reads back as itself.
  for (int p = 0; p <= 100; ++p) EXPECT_EQ(SliderFromVolume(VolumeFromSlider(p)), p) << p;
}
