// The MPEG-1 / MPEG-2 video encoder with I and P pictures: ffmpeg decodes its streams to the
// source within a PSNR floor and at the target rate, on a small table of clips and rates;
// still parts of the screen cost skipped macroblocks; key pictures come as configured.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "peers/codec/mpeg_video_encoder.h"
#include "tests/core/ffmpeg_run.h"

using namespace mpeg;

namespace {

enum class Clip { kScrollingText, kWindowOverStillDesktop, kSmoothMotion };

// Frame f of a clip as 24-bit RGB, top row first.
std::vector<uint8_t> Frame(Clip clip, int w, int h, int f) {
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      int r = 0, g = 0, b = 0;
      switch (clip) {
        case Clip::kScrollingText: {
          // Lines of "glyphs" moving up two rows a frame.
          const int yy = y + 2 * f;
          const bool ink = (yy % 12) < 8 && ((x / 6 + yy / 12) % 7) != 0 && ((x + yy) % 5) < 3;
          r = g = b = ink ? 20 : 235;
          break;
        }
        case Clip::kWindowOverStillDesktop: {
          // A gradient desktop; a bordered window moving right one sample a frame.
          r = 40 + x * 100 / w;
          g = 80 + y * 80 / h;
          b = 160;
          const int wx = 20 + f, wy = 24;
          if (x >= wx && x < wx + 64 && y >= wy && y < wy + 48) {
            const bool border = x == wx || x == wx + 63 || y == wy || y == wy + 47 || y < wy + 8;
            r = border ? 0 : 250;
            g = border ? 60 : 250;
            b = border ? 140 : ((x - wx) % 9 < 5 && (y - wy) % 6 < 3 ? 30 : 250);
          }
          break;
        }
        case Clip::kSmoothMotion: {
          const double t = f * 0.15;
          r = static_cast<int>(128 + 90 * std::sin(x * 0.06 + t) * std::cos(y * 0.05 - t * 0.7));
          g = static_cast<int>(128 + 70 * std::cos(x * 0.04 - t * 0.5));
          b = static_cast<int>(128 + 60 * std::sin((x + y) * 0.03 + t));
          break;
        }
      }
      p[0] = static_cast<uint8_t>(b);
      p[1] = static_cast<uint8_t>(g);
      p[2] = static_cast<uint8_t>(r);
    }
  return rgb;
}

// The luma PSNR of decoded (yuv420p frames, w x h) against the source pictures.
double LumaPsnr(const std::vector<YuvPicture>& source, const std::vector<uint8_t>& decoded, int w, int h) {
  const size_t frame = static_cast<size_t>(w) * h * 3 / 2;
  double se = 0;
  size_t n = 0;
  for (size_t i = 0; i < source.size() && (i + 1) * frame <= decoded.size(); ++i)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double d = source[i].y[static_cast<size_t>(y) * source[i].luma_stride + x] -
                         decoded[i * frame + static_cast<size_t>(y) * w + x];
        se += d * d;
        ++n;
      }
  return n == 0 ? 0 : 10 * std::log10(255.0 * 255.0 * n / std::max(se, 1e-9));
}

struct Encoded {
  std::vector<uint8_t> stream;
  std::vector<YuvPicture> source;
  std::vector<PictureStats> stats;
};

Encoded EncodeClip(Clip clip, bool mpeg1, uint32_t bit_rate, int frames, int gop, int w = 176, int h = 144) {
  VideoEncoderConfig c;
  c.width = w;
  c.height = h;
  c.rate = mpeg1 ? ChooseMpeg1Rate(333333).code : ChooseFrameRate(333333);
  c.bit_rate = bit_rate;
  c.mpeg1 = mpeg1;
  c.gop = gop;
  VideoEncoder encoder;
  EXPECT_TRUE(encoder.Configure(c));
  Encoded e;
  for (int f = 0; f < frames; ++f) {
    YuvPicture p;
    p.Allocate(w, h);
    const std::vector<uint8_t> rgb = Frame(clip, w, h, f);
    RgbToYuv420(rgb.data(), w * 3, 3, false, &p);
    e.stats.push_back(encoder.Encode(p, false, &e.stream));
    e.source.push_back(std::move(p));
  }
  return e;
}

}  // namespace

TEST(MpegVideoEncoder, Mpeg1CodesSlowRatesAsMultiplesOfItsOwn) {
  struct Case { int fps, code, repeat; } cases[] = {
      {5, 3, 5}, {10, 5, 3}, {15, 5, 2}, {20, 8, 3}, {25, 3, 1}, {30, 5, 1}};
  for (const Case& c : cases) {
    const Mpeg1Rate r = ChooseMpeg1Rate(10000000 / c.fps);
    EXPECT_EQ(r.code.code, c.code) << c.fps;
    EXPECT_EQ(r.repeat, c.repeat) << c.fps;
  }
}

TEST(MpegVideoEncoder, KeyPicturesStartEveryGroupAndStillAreasAreSkipped) {
  const Encoded e = EncodeClip(Clip::kWindowOverStillDesktop, false, 1000000, 25, 10);
  for (size_t i = 0; i < e.stats.size(); ++i) EXPECT_EQ(e.stats[i].key, i % 10 == 0) << i;
  // 99 macroblocks; the window covers about 20 of them: the rest of a P picture is skipped.
  for (size_t i = 1; i < e.stats.size(); ++i)
    if (!e.stats[i].key) EXPECT_GT(e.stats[i].skipped, 60) << i;
}

TEST(MpegVideoEncoder, RepeatedPicturesCostLittle) {
  VideoEncoderConfig c;
  c.width = 176;
  c.height = 144;
  c.rate = ChooseFrameRate(333333);
  c.bit_rate = 1000000;
  VideoEncoder encoder;
  ASSERT_TRUE(encoder.Configure(c));
  std::vector<uint8_t> out;
  EXPECT_EQ(encoder.Repeat(&out).bytes, 0u);  // nothing to repeat yet
  YuvPicture p;
  p.Allocate(176, 144);
  const std::vector<uint8_t> rgb = Frame(Clip::kSmoothMotion, 176, 144, 0);
  RgbToYuv420(rgb.data(), 176 * 3, 3, false, &p);
  encoder.Encode(p, false, &out);
  const PictureStats repeat = encoder.Repeat(&out);
  EXPECT_FALSE(repeat.key);
  EXPECT_EQ(repeat.skipped, 99 - 2 * 9);  // all but each row's first and last
  EXPECT_LT(repeat.bytes, 120u);
  EXPECT_EQ(encoder.Pictures(), 2);
}

// ffmpeg decodes every picture; the luma keeps a PSNR floor and the stream its rate.
TEST(MpegVideoEncoderFfmpeg, DecodesToTheSourceAtTheTargetRate) {
  if (!testing_ffmpeg::Installed()) GTEST_SKIP() << "ffmpeg is not installed";
  // Content too easy to fill the rate is coded at the finest quantiser and stuffed.
  struct Case {
    Clip clip;
    bool mpeg1;
    uint32_t bit_rate;
    double min_psnr;
  } cases[] = {
      {Clip::kScrollingText, false, 1500000, 38},
      {Clip::kScrollingText, true, 1500000, 38},
      // A rate that affords the finest steps: MPEG-1's levels (at most 255) must not clip
      // the text's sharp edges.
      {Clip::kScrollingText, true, 8000000, 44},
      {Clip::kSmoothMotion, false, 600000, 49},
      {Clip::kSmoothMotion, true, 300000, 48},
      {Clip::kWindowOverStillDesktop, false, 1000000, 50},
      {Clip::kWindowOverStillDesktop, true, 1000000, 50},
  };
  const int frames = 45;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "clip " << static_cast<int>(c.clip) << (c.mpeg1 ? " MPEG-1 " : " MPEG-2 ")
                                    << c.bit_rate);
    const Encoded e = EncodeClip(c.clip, c.mpeg1, c.bit_rate, frames, 15);
    std::vector<uint8_t> decoded;
    std::string why;
    ASSERT_TRUE(testing_ffmpeg::Run(e.stream, "-f mpegvideo",
                                    "-fps_mode passthrough -f rawvideo -pix_fmt yuv420p", &decoded, &why))
        << why;
    EXPECT_TRUE(why.empty()) << why;  // no complaint from the decoder
    EXPECT_EQ(decoded.size(), static_cast<size_t>(176 * 144 * 3 / 2) * frames);
    const double psnr = LumaPsnr(e.source, decoded, 176, 144);
    EXPECT_GT(psnr, c.min_psnr);
    const double rate = e.stream.size() * 8.0 / (frames / 30.0);
    printf("    clip %d %s at %u: %.2f dB, %.0f kbit/s\n", static_cast<int>(c.clip), c.mpeg1 ? "MPEG-1" : "MPEG-2",
           c.bit_rate / 1000, psnr, rate / 1000);
    EXPECT_LT(rate, c.bit_rate * 1.2);
    EXPECT_GT(rate, c.bit_rate * 0.8);
  }
}
