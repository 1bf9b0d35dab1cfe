// The encoders' vector arithmetic against the plain per-sample arithmetic it stands for, on
// random blocks and on the extremes (0 against 255, where saturation and sign handling show),
// and the vector colour conversion against its formula at widths around its 16-pixel groups.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include "peers/codec/block_ops.h"
#include "peers/codec/dct.h"
#include "peers/codec/mpeg2_tables.h"
#include "peers/codec/yuv_picture.h"

using namespace mpeg;

namespace {

constexpr int kStride = 40;  // wider than a block plus its interpolation column

// Two planes of 17 rows: random, or all 0 against all 255.
struct Planes {
  std::vector<uint8_t> a, b;
  // Seventeen rows and the wide stride exist because a 16 x 16 block with vertical half-sample
  // interpolation also reads row 16, and with horizontal interpolation column 16. Kind 0 fills
  // both planes from the generator; any other kind gives 0 in a and 255 in b.
  Planes(int kind, std::mt19937& rng) : a(kStride * 17), b(kStride * 17) {
    for (size_t i = 0; i < a.size(); ++i) {
      a[i] = static_cast<uint8_t>(kind == 0 ? rng() : 0);
      b[i] = static_cast<uint8_t>(kind == 0 ? rng() : 255);
    }
  }
};

// Sums absolute differences over the top-left n x n square of both planes at kStride; on the
// extreme planes a 16 x 16 block gives 256 * 255 = 65280.
int PlainSad(const uint8_t* a, const uint8_t* b, int n) {
  int s = 0;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) s += std::abs(a[y * kStride + x] - b[y * kStride + x]);
  return s;
}

// Each of the 40 trials runs every vector routine on one pair of planes and compares it with loops
// written out in full; the first trial uses the extreme planes, the rest random ones.
TEST(BlockOps, MatchThePlainArithmetic) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 40; ++trial) {
    const Planes p(trial == 0 ? 1 : 0, rng);
    const uint8_t* a = p.a.data();
    const uint8_t* b = p.b.data();
    EXPECT_EQ(PlainSad(a, b, 16), Sad16(a, kStride, b, kStride));
    EXPECT_EQ(PlainSad(a, b, 8), Sad8(a, kStride, b, kStride));

    int sum = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) sum += a[y * kStride + x];
    // (sum + 128) >> 8 is the block mean rounded to nearest, since the block has 256 samples; the
    // expected deviation is the sum of distances from that rounded mean.
    int deviation = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) deviation += std::abs(a[y * kStride + x] - ((sum + 128) >> 8));
    EXPECT_EQ(deviation, Deviation16(a, kStride));

    for (int n : {16, 8})
      for (int hx = 0; hx < 2; ++hx)
        for (int hy = 0; hy < 2; ++hy) {
          uint8_t out[256];
          HalfSamplePredict(b, kStride, hx, hy, n, n, out, n);
          for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
              const uint8_t* s = b + y * kStride + x;
              // The four-tap average covers all four cases: with hx = hy = 0 it is (4 * s0 + 2) >>
              // 2 = s0, a plain copy, and with only hx = 1 it is (2 * s0 + 2 * s1 + 2) >> 2, the
              // pair rounded up at halves.
              const int want = (s[0] + s[hx] + s[hy * kStride] + s[hy * kStride + hx] + 2) >> 2;
              ASSERT_EQ(want, out[y * n + x]) << n << " " << hx << hy << " at " << x << "," << y;
            }
          // Only the 16 x 16 size has a half-sample SAD; out is packed at stride 16, so sample k
          // sits at row k / 16, column k % 16.
          if (n == 16) {
            int sad = 0;
            for (int k = 0; k < 256; ++k) sad += std::abs(a[k / 16 * kStride + k % 16] - out[k]);
            EXPECT_EQ(sad, HalfSampleSad16(a, kStride, b, kStride, hx, hy)) << hx << hy;
          }
        }

    int16_t residual[64];
    int wide[64];
    Residual8(a, kStride, b, kStride, residual);
    for (int k = 0; k < 64; ++k) {
      ASSERT_EQ(a[k / 8 * kStride + k % 8] - b[k / 8 * kStride + k % 8], residual[k]);
      // Residuals lie in -255..255; scaling every third one by 40 reaches about 10200 either way
      // so that Reconstruct8's clamping to 0..255 is exercised.
      wide[k] = residual[k] * (k % 3 == 0 ? 40 : 1);  // some far beyond 0..255 either way
    }
    uint8_t with[8 * 8], alone[8 * 8];
    Reconstruct8(a, kStride, wide, with, 8);
    // With no prediction the result is the values alone, clamped, as the second check below
    // expects.
    Reconstruct8(nullptr, 0, wide, alone, 8);
    for (int k = 0; k < 64; ++k) {
      ASSERT_EQ(std::clamp(a[k / 8 * kStride + k % 8] + wide[k], 0, 255), with[k]);
      ASSERT_EQ(std::clamp(wide[k], 0, 255), alone[k]);
    }
  }
}

TEST(BlockOps, SameBlocksDifferInAnySample) {
  std::vector<uint8_t> a(kStride * 16), b;
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint8_t>(i * 13);
  EXPECT_TRUE(Same16(a.data(), kStride, a.data(), kStride));
  EXPECT_TRUE(Same8(a.data(), kStride, a.data(), kStride));
  // Offsets 0, 7 and 7 * kStride + 7 lie inside the 8 x 8 corner; 8 and 15 * kStride + 15 lie in
  // column 8 or beyond, where Same8 still reports a match.
  for (int at : {0, 7, 7 * kStride + 7, 8, 15 * kStride + 15}) {
    b = a;
    b[at] ^= 1;
    EXPECT_FALSE(Same16(a.data(), kStride, b.data(), kStride)) << at;
    // Outside the 8 x 8 corner the small block does not look.
    EXPECT_EQ(at % kStride >= 8, Same8(a.data(), kStride, b.data(), kStride)) << at;
  }
}

TEST(BlockOps, LevelsRoundTowardsZeroWithTheirSignCapAndBias) {
  float coef[64], ones[64];
  std::fill(ones, ones + 64, 1.0f);
  struct Case {
    float x, bias;
    int cap, level;
  } cases[] = {
      {2.99f, 0.0f, 2047, 2},  {-2.99f, 0.0f, 2047, -2}, {0.6f, 0.4f, 2047, 1},   {-0.59f, 0.4f, 2047, 0},
      {1.2f, -0.25f, 2047, 0}, {-1.3f, -0.25f, 2047, -1}, {0.2f, -0.25f, 2047, 0}, {900.0f, 0.0f, 255, 255},
      {-5000.0f, 0.0f, 2047, -2047},
  };
  for (const Case& c : cases) {
    std::fill(coef, coef + 64, 0.0f);
    for (int at : {0, 1, 63}) {
      // The value is x / 4 so that, with the 4.0 scale and unit weights, the level comes out from
      // x itself; the cases agree with adding the bias to the magnitude, truncating and restoring
      // the sign, so 0.6 + 0.4 gives 1 while 0.59 + 0.4 gives 0, and 900 with cap 255 gives 255.
      coef[at] = c.x / 4;
      int16_t levels[64];
      const bool any = QuantiseLevels(coef, ones, 4.0f, nullptr, c.bias, c.cap, levels);
      EXPECT_EQ(c.level, levels[at]) << c.x << " bias " << c.bias << " at " << at;
      // The returned flag ignores index 0: a lone non-zero level there still returns false.
      EXPECT_EQ(at != 0 && c.level != 0, any) << c.x << " at " << at;
      coef[at] = 0;
    }
  }
  // With a divisor: x / d.
  float divisor[64];
  std::fill(divisor, divisor + 64, 3.0f);
  std::fill(coef, coef + 64, 10.0f);
  int16_t levels[64];
  QuantiseLevels(coef, ones, 1.0f, divisor, 0.0f, 2047, levels);
  // Every coefficient is 10 and every divisor 3, so each level is 10 / 3 truncated to 3; index 17
  // is just one position away from the DC.
  EXPECT_EQ(3, levels[17]);
}

TEST(BlockOps, ScanOrderMaskFollowsTheZigzag) {
  int16_t levels[64] = {};
  EXPECT_EQ(0u, ScanOrderMask(levels));
  for (int i : {0, 1, 2, 20, 62, 63}) {
    // One non-zero level at a time: ScanOrderMask sets bit i for the i-th zigzag position,
    // NonZeroMask the bit of its raster index; it is cleared again before the next i.
    levels[ZigzagScan()[i]] = static_cast<int16_t>(i % 2 ? -3 : 5);
    EXPECT_EQ(uint64_t{1} << i, ScanOrderMask(levels)) << i;
    EXPECT_EQ(uint64_t{1} << ZigzagScan()[i], NonZeroMask(levels)) << i;
    levels[ZigzagScan()[i]] = 0;
  }
}

TEST(MpegDct, InverseOfSparseBlocksRoundsTheDefinition) {
  std::mt19937 rng(3);
  for (int trial = 0; trial < 200; ++trial) {
    int coef[64] = {};
    double in[64] = {}, out[64];
    // One to six random coefficients in -2047..2047 (rng() % 4095 is 0..4094); the integer
    // transform must stay within 0.51 of the double-precision reference, so within its rounding.
    for (int n = 0; n < 1 + trial % 6; ++n) {
      const int k = static_cast<int>(rng() % 64);
      coef[k] = static_cast<int>(rng() % 4095) - 2047;
    }
    for (int k = 0; k < 64; ++k) in[k] = coef[k];
    int samples[64];
    InverseDct(coef, samples);
    ReferenceInverseDct(in, out);
    for (int k = 0; k < 64; ++k) ASSERT_NEAR(out[k], samples[k], 0.51) << trial << " at " << k;
  }
}

TEST(MpegColour, VectorGroupsMatchTheFormula) {
  std::mt19937 rng(5);
  for (int bytes : {3, 4})
    for (bool bottom_up : {false, true})
      for (int w : {16, 17, 18, 19, 32, 34, 47}) {
        // Rows are padded to a multiple of 4 bytes, as w = 17 at 3 bytes gives 51 rounded up to
        // 52; widths 16 to 19, 32, 34 and 47 exercise the full 16-pixel groups and the leftovers
        // after them, and the odd height 5 leaves a last chroma row of one luma row.
        const int h = 5, stride = (w * bytes + 3) / 4 * 4;
        std::vector<uint8_t> rgb(static_cast<size_t>(stride) * h);
        for (uint8_t& v : rgb) v = static_cast<uint8_t>(rng());
        YuvPicture p;
        ASSERT_TRUE(p.Allocate(w, h));
        RgbToYuv420(rgb.data(), stride, bytes, bottom_up, &p);
        // Coordinates past the edge are clamped to the last column or row, so at odd sizes the
        // chroma average repeats edge pixels; bottom_up reads rows from the end of the buffer.
        auto px = [&](int x, int y, int c) {
          x = std::min(x, w - 1);
          y = std::min(y, h - 1);
          return rgb[static_cast<size_t>(bottom_up ? h - 1 - y : y) * stride + x * bytes + c];
        };
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            ASSERT_EQ(((66 * px(x, y, 2) + 129 * px(x, y, 1) + 25 * px(x, y, 0) + 128) >> 8) + 16,
                      p.y[static_cast<size_t>(y) * p.luma_stride + x])
                << bytes << " " << bottom_up << " w " << w << " at " << x << "," << y;
        for (int y = 0; y < h; y += 2)
          for (int x = 0; x < w; x += 2) {
            int s[3] = {};
            for (int c = 0; c < 3; ++c) s[c] = px(x, y, c) + px(x + 1, y, c) + px(x, y + 1, c) + px(x + 1, y + 1, c);
            const size_t at = static_cast<size_t>(y / 2) * p.chroma_stride + x / 2;
            // s holds four-pixel sums, so >> 10 divides by 4 and by 256 together; 512 is half of
            // 1024 for rounding and 128 << 10 is the chroma offset at that scale.
            ASSERT_EQ((-38 * s[2] - 74 * s[1] + 112 * s[0] + (128 << 10) + 512) >> 10, p.cb[at]) << w << " " << x;
            ASSERT_EQ((112 * s[2] - 94 * s[1] - 18 * s[0] + (128 << 10) + 512) >> 10, p.cr[at]) << w << " " << x;
          }
      }
}

// The capture's one pass to I420 and the encoders' fill from it give the picture the direct
// conversion gives, padding included.
TEST(MpegColour, I420FramesFillThePictureAsTheDirectConversion) {
  std::mt19937 rng(7);
  for (int bytes : {3, 4})
    for (bool bottom_up : {false, true})
      for (auto [w, h] : std::initializer_list<std::pair<int, int>>{{16, 2}, {34, 6}, {50, 18}, {240, 136}}) {
        const int stride = (w * bytes + 3) / 4 * 4;
        std::vector<uint8_t> rgb(static_cast<size_t>(stride) * h);
        for (uint8_t& v : rgb) v = static_cast<uint8_t>(rng());
        YuvPicture direct, via;
        ASSERT_TRUE(direct.Allocate(w, h));
        ASSERT_TRUE(via.Allocate(w, h));
        RgbToYuv420(rgb.data(), stride, bytes, bottom_up, &direct);
        // An I420 frame is w * h luma bytes plus two quarter-size chroma planes, e.g. 16 x 2 gives
        // 32 + 8 + 8 = 48.
        std::vector<uint8_t> frame(I420Bytes(w, h));
        ASSERT_EQ(static_cast<size_t>(w) * h * 3 / 2, frame.size());
        ASSERT_TRUE(RgbToI420(rgb.data(), stride, bytes, bottom_up, w, h, frame.data()));
        // A buffer one byte short of the frame must be refused.
        EXPECT_FALSE(I420ToYuv420(frame.data(), frame.size() - 1, &via));
        ASSERT_TRUE(I420ToYuv420(frame.data(), frame.size(), &via));
        EXPECT_EQ(direct.y, via.y) << w << "x" << h;
        EXPECT_EQ(direct.cb, via.cb) << w << "x" << h;
        EXPECT_EQ(direct.cr, via.cr) << w << "x" << h;
      }
  // Odd sizes have no I420 frames here.
  std::vector<uint8_t> rgb(64 * 4), frame(64);
  EXPECT_EQ(0u, I420Bytes(7, 4));
  EXPECT_EQ(0u, I420Bytes(8, 3));
  // Stride 28 is 7 pixels of 4 bytes; with width 7 no frame size exists, so the conversion returns
  // false.
  EXPECT_FALSE(RgbToI420(rgb.data(), 28, 4, true, 7, 4, frame.data()));
}

}  // namespace
