// sonvu's level scale and volume words.
#include <gtest/gtest.h>

#include <cmath>

#include "peers/sonvu/meter_levels.h"

using namespace sonvu;

TEST(SonvuLevels, DecibelsAboveMinusSixty) {
  const struct {
    int peak, level;
  } cases[] = {{0, 0}, {-5, 0}, {1, 0}, {33, 0}, {40, 2}, {328, 20}, {3277, 40}, {16384, 54},
               {32767, 60}, {32768, 60}, {40000, 60}};
  for (const auto& c : cases) EXPECT_EQ(LevelFromPeak(c.peak), c.level) << c.peak;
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

TEST(SonvuLevels, VolumeWords) {
  const struct {
    int percent;
    uint32_t volume;
  } cases[] = {{0, 0}, {-3, 0}, {50, 0x7FFF7FFF}, {30, 0x4CCC4CCC}, {100, 0xFFFFFFFF}, {120, 0xFFFFFFFF}};
  for (const auto& c : cases) {
    EXPECT_EQ(VolumeFromPercent(c.percent), c.volume) << c.percent;
    EXPECT_EQ(PercentFromVolume(c.volume), std::max(0, std::min(100, c.percent))) << c.percent;
  }
  EXPECT_EQ(PercentFromVolume(0x0000FFFF), 100);  // the louder side counts
  EXPECT_EQ(PercentFromVolume(0x80000000), 50);
}
