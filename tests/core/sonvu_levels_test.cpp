// sonvu's level scale: 88 plus the level in dB relative to full scale.
#include <gtest/gtest.h>

#include "peers/sonvu/meter_levels.h"

using namespace sonvu;

TEST(SonvuLevels, EightyEightPlusDecibelsOfFullScale) {
  const struct {
    int peak, report;
  } cases[] = {{0, 0},      {-5, 0},     {1, 0},      {2, 4},      {33, 28},    {328, 48},
               {3277, 68},  {16384, 82}, {32767, 88}, {32768, 88}, {40000, 88}};
  for (const auto& c : cases) EXPECT_EQ(ReportFromPeak(c.peak), c.report) << c.peak;
}

TEST(SonvuLevels, PeaksPerChannel) {
  const int16_t stereo[] = {100, -200, -32768, 5, 7, 300};
  const Peaks p = MeasurePeaks(stereo, 3, 2);
  EXPECT_EQ(p.left, 32768);  // the most negative sample is full scale too
  EXPECT_EQ(p.right, 300);
  const Peaks mono = MeasurePeaks(stereo, 6, 1);
  EXPECT_EQ(mono.left, 32768);
  EXPECT_EQ(mono.right, 32768);
  EXPECT_EQ(MeasurePeaks(nullptr, 4, 2).left, 0);
  const Peaks both = Larger(p, Peaks{10, 400});
  EXPECT_EQ(both.left, 32768);
  EXPECT_EQ(both.right, 400);
}
