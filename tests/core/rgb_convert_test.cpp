// The vector and word-at-a-time RGB conversion against pixel-by-pixel copies, at widths around
// its four-pixel blocks (row padding differs for each width modulo 4), with and without flipping.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "peers/codec/rgb_convert.h"

namespace {

std::vector<uint8_t> Picture(int width, int height, int bits) {
  std::vector<uint8_t> p(RgbStride(width, bits) * height);
  for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 37 + 11);
  return p;
}

TEST(RgbConvert, EveryDepthPairMatchesPixelCopies) {
  for (bool flip : {false, true})
  for (int in_bits : {24, 32})
    for (int out_bits : {24, 32})
      for (int width = 1; width <= 21; ++width) {
        const int height = 3;
        const std::vector<uint8_t> in = Picture(width, height, in_bits);
        std::vector<uint8_t> out(RgbStride(width, out_bits) * height, 0xAB);
        ASSERT_TRUE(ConvertRgb(in.data(), in.size(), in_bits, out.data(), out.size(), out_bits, width, height, flip));
        for (int y = 0; y < height; ++y) {
          const uint8_t* s = in.data() + RgbStride(width, in_bits) * y;
          const uint8_t* d = out.data() + RgbStride(width, out_bits) * (flip ? height - 1 - y : y);
          for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
              ASSERT_EQ(d[x * out_bits / 8 + c], s[x * in_bits / 8 + c])
                  << in_bits << "->" << out_bits << " width " << width << " x " << x << " y " << y << " flip " << flip;
          if (out_bits == 32)
            for (int x = 0; x < width; ++x) ASSERT_EQ(d[x * 4 + 3], 0xFF) << "alpha, width " << width;
          else if (in_bits != 24)
            for (uint32_t i = width * 3; i < RgbStride(width, 24); ++i) ASSERT_EQ(d[i], 0) << "padding, width " << width;
        }
      }
}

TEST(RgbConvert, RefusesPicturesThatDoNotFit) {
  std::vector<uint8_t> in = Picture(8, 2, 32), out(RgbStride(8, 24) * 2);
  EXPECT_FALSE(ConvertRgb(in.data(), in.size() - 1, 32, out.data(), out.size(), 24, 8, 2));
  EXPECT_FALSE(ConvertRgb(in.data(), in.size(), 32, out.data(), out.size() - 1, 24, 8, 2));
  EXPECT_FALSE(ConvertRgb(in.data(), in.size(), 16, out.data(), out.size(), 24, 8, 2));
  EXPECT_FALSE(ConvertRgb(in.data(), in.size(), 32, out.data(), out.size(), 24, 0, 2));
}

}  // namespace
