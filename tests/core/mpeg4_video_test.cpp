// The MPEG-4 Part 2 encoder of the Windows Media stand-ins: its code tables, and clips that
// ffmpeg decodes back to their source within a PSNR floor, near the bit rate asked for, with
// key frames at the interval and still screens coded as skipped macroblocks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "peers/codec/yuv_picture.h"
#include "peers/codec/mpeg4_tables.h"
#include "peers/codec/mpeg4_video.h"
#include "tests/core/ffmpeg_run.h"

using namespace mpeg4;

namespace {

std::string Bits(const Code& c) {
  std::string s;
  for (int i = c.length - 1; i >= 0; --i) s += ((c.bits >> i) & 1) ? '1' : '0';
  return s;
}

// No code of the set is a prefix of another, and the set fits a binary tree.
void ExpectPrefixFree(const std::vector<std::string>& codes, const char* what) {
  double kraft = 0;
  for (size_t i = 0; i < codes.size(); ++i) {
    kraft += std::ldexp(1.0, -static_cast<int>(codes[i].size()));
    for (size_t j = 0; j < codes.size(); ++j)
      if (i != j) EXPECT_NE(codes[j].compare(0, codes[i].size(), codes[i]), 0) << what << ": " << codes[i];
  }
  EXPECT_LE(kraft, 1.0) << what;
}

TEST(Mpeg4Tables, EveryTableIsPrefixFreeAndComplete) {
  for (bool intra : {true, false}) {
    std::vector<std::string> codes{Bits(kEscape)};
    int count = 0;
    for (int last = 0; last < 2; ++last)
      for (int run = 0; run < 64; ++run)
        for (int level = 1; level <= MaxLevel(intra, last, run); ++level) {
          const Code c = Coefficient(intra, last, run, level);
          ASSERT_GT(c.length, 0) << intra << last << run << level;
          codes.push_back(Bits(c));
          ++count;
          EXPECT_GE(MaxRun(intra, last, level), run);
        }
    EXPECT_EQ(count, 102);
    ExpectPrefixFree(codes, intra ? "intra coefficients" : "inter coefficients");
  }
  // Spot checks against the published tables.
  EXPECT_EQ(Bits(Coefficient(true, false, 0, 1)), "10");
  EXPECT_EQ(Bits(Coefficient(true, true, 20, 1)), "000001011111");
  EXPECT_EQ(Bits(Coefficient(false, false, 1, 1)), "110");
  EXPECT_EQ(Bits(Coefficient(false, true, 40, 1)), "000001011111");
  EXPECT_EQ(MaxLevel(true, false, 0), 27);
  EXPECT_EQ(MaxLevel(false, true, 1), 2);
  EXPECT_EQ(MaxRun(false, false, 1), 26);

  std::vector<std::string> cbpy, motion, luma, chroma, intra_mb, inter_mb;
  for (int i = 0; i < 16; ++i) cbpy.push_back(Bits(Cbpy(i)));
  for (int m = 0; m <= 32; ++m) {
    // Magnitudes above zero carry their sign bit.
    const Code c = MotionMagnitude(m);
    motion.push_back(Bits(c) + (m ? "0" : ""));
    if (m) motion.push_back(Bits(c) + "1");
  }
  for (int s = 0; s <= 12; ++s) {
    luma.push_back(Bits(DcSize(false, s)));
    chroma.push_back(Bits(DcSize(true, s)));
  }
  for (int c = 0; c < 4; ++c) {
    intra_mb.push_back(Bits(IntraMcbpc(c)));
    inter_mb.push_back(Bits(InterMcbpc(false, c)));
    inter_mb.push_back(Bits(InterMcbpc(true, c)));
  }
  ExpectPrefixFree(cbpy, "cbpy");
  ExpectPrefixFree(motion, "motion");
  ExpectPrefixFree(luma, "luma DC size");
  ExpectPrefixFree(chroma, "chroma DC size");
  ExpectPrefixFree(intra_mb, "I-VOP mcbpc");
  ExpectPrefixFree(inter_mb, "P-VOP mcbpc");
  EXPECT_EQ(Bits(Cbpy(15)), "11");
  EXPECT_EQ(Bits(MotionMagnitude(32)), "000000000010");
}

// ------------------------------------------------------------------------------------------
// Clips drawn straight into the encoder's pictures (the padding repeats the edge, as the RGB
// conversion does).

using Painter = std::function<void(int frame, int x, int y, uint8_t* luma)>;

void Paint(const Painter& paint, int frame, bool moving_colour, mpeg::YuvPicture* p) {
  const int shift = moving_colour ? frame : 0;
  for (int y = 0; y < p->mb_height * 16; ++y)
    for (int x = 0; x < p->luma_stride; ++x)
      paint(frame, std::min(x, p->width - 1), std::min(y, p->height - 1),
            &p->y[static_cast<size_t>(y) * p->luma_stride + x]);
  for (int y = 0; y < p->mb_height * 8; ++y)
    for (int x = 0; x < p->chroma_stride; ++x) {
      const int cx = std::min(x, (p->width + 1) / 2 - 1), cy = std::min(y, (p->height + 1) / 2 - 1);
      p->cb[static_cast<size_t>(y) * p->chroma_stride + x] = static_cast<uint8_t>(128 + ((cx + shift) % 64) - 32);
      p->cr[static_cast<size_t>(y) * p->chroma_stride + x] = static_cast<uint8_t>(128 + ((cy * 3) % 48) - 24);
    }
}

// PSNR (dB) of two planes of w x h samples; 99 when identical.
double PlanePsnr(const uint8_t* a, int stride_a, const uint8_t* b, int stride_b, int w, int h) {
  double sum = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double d = static_cast<double>(a[static_cast<size_t>(y) * stride_a + x]) -
                       b[static_cast<size_t>(y) * stride_b + x];
      sum += d * d;
    }
  return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * w * h / sum);
}

uint32_t Hash(uint32_t v) {
  v ^= v >> 16;
  v *= 0x7feb352d;
  v ^= v >> 15;
  v *= 0x846ca68b;
  return v ^ (v >> 16);
}

// A textured picture panning right and down (a moving window or a dragged image).
void Panning(int f, int x, int y, uint8_t* v) {
  const int X = x + 3 * f, Y = y + f;
  const double s = 128 + 50 * std::sin(X / 9.0) * std::cos(Y / 13.0) + ((X / 16 + Y / 16) % 2 ? 30 : -30);
  *v = static_cast<uint8_t>(std::min(235.0, std::max(16.0, s)));
}

// Lines of dark "glyphs" on white scrolling up by 2 rows a picture, under a still title bar.
void ScrollingText(int f, int x, int y, uint8_t* v) {
  if (y < 24) {
    *v = (x / 4) % 8 == 0 ? 90 : 60;
    return;
  }
  const int Y = y + 2 * f;
  const int line = Y / 14, row = Y % 14, glyph = x / 7, col = x % 7;
  const bool ink = row >= 3 && row < 12 && col < 5 && (Hash(line * 977 + glyph) % 5 != 0) &&
                   (Hash((line * 977 + glyph) * 31 + row * 7 + col) % 3 == 0);
  *v = ink ? 30 : 235;
}

// A still desktop with a cursor blinking every 8 pictures.
void StillDesktop(int f, int x, int y, uint8_t* v) {
  if (x >= 100 && x < 102 && y >= 60 && y < 74 && (f / 8) % 2) {
    *v = 16;
    return;
  }
  Panning(0, x, y, v);
}

struct Clip {
  const char* name;
  void (*paint)(int, int, int, uint8_t*);
  int width, height, fps, frames;
  uint32_t bit_rate;
  double psnr_floor;   // average luma PSNR, dB
};

struct Result {
  std::vector<uint8_t> stream;
  std::vector<size_t> sizes;
  std::vector<EncodedPicture> pictures;
  std::vector<std::vector<uint8_t>> luma;  // the source's visible luma, per picture
  std::vector<std::vector<uint8_t>> reconstructed;  // the encoder's idea of the decoded luma
};

std::vector<uint8_t> VisibleLuma(const mpeg::YuvPicture& p) {
  std::vector<uint8_t> luma;
  for (int y = 0; y < p.height; ++y)
    luma.insert(luma.end(), &p.y[static_cast<size_t>(y) * p.luma_stride],
                &p.y[static_cast<size_t>(y) * p.luma_stride] + p.width);
  return luma;
}

Result EncodeClip(const Clip& c, int key_interval) {
  VideoEncoder encoder;
  EncoderSettings s;
  s.width = c.width;
  s.height = c.height;
  s.time_resolution = c.fps;
  s.bit_rate = c.bit_rate;
  s.key_interval = key_interval;
  Result r;
  EXPECT_TRUE(encoder.Open(s));
  mpeg::YuvPicture picture;
  EXPECT_TRUE(picture.Allocate(c.width, c.height));
  for (int f = 0; f < c.frames; ++f) {
    Paint(c.paint, f, c.paint == Panning, &picture);
    r.luma.push_back(VisibleLuma(picture));
    const size_t before = r.stream.size();
    r.pictures.push_back(encoder.Encode(picture, false, &r.stream));
    r.sizes.push_back(r.stream.size() - before);
    r.reconstructed.push_back(VisibleLuma(encoder.Reconstruction()));
  }
  return r;
}

class Mpeg4Clips : public testing::TestWithParam<Clip> {};

TEST_P(Mpeg4Clips, FfmpegDecodesTheSourceNearTheBitRate) {
  const Clip& c = GetParam();
  const Result r = EncodeClip(c, 2 * c.fps);
  if (!testing_ffmpeg::Installed()) GTEST_SKIP() << "ffmpeg is not installed";
  std::vector<uint8_t> yuv;
  std::string why;
  ASSERT_TRUE(testing_ffmpeg::Run(r.stream, "-f m4v", "-f rawvideo -pix_fmt yuv420p", &yuv, &why)) << why;
  EXPECT_EQ(why, "") << "the decoder complained";
  const size_t frame = static_cast<size_t>(c.width) * c.height + 2 * static_cast<size_t>((c.width + 1) / 2) * ((c.height + 1) / 2);
  ASSERT_EQ(yuv.size(), frame * c.frames) << "pictures decoded";
  double sum = 0, worst = 99, drift = 99;  // dB
  for (int f = 0; f < c.frames; ++f) {
    const double psnr = PlanePsnr(&yuv[frame * f], c.width, r.luma[f].data(), c.width, c.width, c.height);
    sum += psnr;
    worst = std::min(worst, psnr);
    drift = std::min(drift, PlanePsnr(&yuv[frame * f], c.width, r.reconstructed[f].data(), c.width,
                                      c.width, c.height));
  }
  // The decoder's pictures are the encoder's reconstruction but for rounding in the inverse
  // DCT: no drift along the P pictures, motion vectors past the edges included.
  EXPECT_GE(drift, 50);
  const double average = sum / c.frames;
  const double kbps = r.stream.size() * 8.0 * c.fps / c.frames / 1000;
  RecordProperty("psnr", std::to_string(average));
  printf("    %s: %.2f dB average, %.2f worst, %.0f kbit/s for %u\n", c.name, average, worst, kbps,
         c.bit_rate / 1000);
  EXPECT_GE(average, c.psnr_floor);
  // A still screen too: coded at the finest quantiser, then stuffed.
  EXPECT_GT(kbps, c.bit_rate / 1000.0 * 0.8);
  EXPECT_LT(kbps, c.bit_rate / 1000.0 * 1.2);
}

INSTANTIATE_TEST_SUITE_P(
    Clips, Mpeg4Clips,
    testing::Values(Clip{"panning_328x240", Panning, 328, 240, 15, 36, 500000, 47},
                    Clip{"panning_low_rate", Panning, 328, 240, 15, 45, 150000, 35},
                    Clip{"scrolling_text_320x200", ScrollingText, 320, 200, 20, 50, 800000, 35},
                    Clip{"still_desktop_odd_size", StillDesktop, 200, 136, 10, 30, 300000, 50}),
    [](const testing::TestParamInfo<Clip>& info) { return std::string(info.param.name); });

TEST(Mpeg4Encoder, KeyFramesCarryTheHeadersAtTheInterval) {
  const Clip c{"still", StillDesktop, 64, 48, 10, 25, 100000, 0};
  const Result r = EncodeClip(c, 10);
  std::vector<int> types;
  std::vector<size_t> vops, headers;
  for (size_t i = 0; i + 4 < r.stream.size(); ++i) {
    if (r.stream[i] || r.stream[i + 1] || r.stream[i + 2] != 1) continue;
    if (r.stream[i + 3] == 0xB6) {
      vops.push_back(i);
      types.push_back(r.stream[i + 4] >> 6);
    }
    if (r.stream[i + 3] == 0xB0) headers.push_back(i);
  }
  ASSERT_EQ(types.size(), 25u);
  size_t next_header = 0;
  for (int f = 0; f < 25; ++f) {
    EXPECT_EQ(types[f], f % 10 == 0 ? 0 : 1) << "picture " << f;
    EXPECT_EQ(r.pictures[f].key, f % 10 == 0);
    if (f % 10 == 0) {
      ASSERT_LT(next_header, headers.size());
      EXPECT_LT(headers[next_header++], vops[f]);
    }
  }
  EXPECT_EQ(next_header, headers.size());
}

TEST(Mpeg4Encoder, AStillScreenIsSentAsSkippedMacroblocks) {
  // A rate the key picture's debt keeps from being stuffed within these pictures.
  const Clip c{"still", StillDesktop, 320, 240, 10, 7, 100000, 0};
  const Result r = EncodeClip(c, 100);
  const int macroblocks = 20 * 15;
  // Everything but the cursor's macroblocks (when it blinks) is left out; one picture may
  // refine the whole picture when the rate control moves to a finer quantiser.
  int still = 0;
  for (int f = 1; f < 7; ++f)
    if (r.pictures[f].skipped >= macroblocks - 2 && r.sizes[f] < r.sizes[0] / 50) ++still;
  EXPECT_GE(still, 5);
}

// A flat desktop whose colour drifts by one step every picture (and its brightness every
// third), with a textured window moving over it: the quantiser climbs, yet the flat part
// must come out exact (one step off all over is what a viewer sees as a tinted screen), and
// a picture changed all over goes as an I-VOP.
TEST(Mpeg4Encoder, AFlatBackgroundChangingShadeStaysExact) {
  const int w = 256, h = 144, frames = 12;
  VideoEncoder encoder;
  EncoderSettings s;
  s.width = w;
  s.height = h;
  s.time_resolution = 10;
  s.bit_rate = 25000;
  s.key_interval = 100;
  ASSERT_TRUE(encoder.Open(s));
  mpeg::YuvPicture p;
  ASSERT_TRUE(p.Allocate(w, h));
  std::vector<uint8_t> out;
  int coarse = 0;  // P pictures coded at quantiser 4
  for (int f = 0; f < frames; ++f) {
    const int shade = f / 3, x0 = 16 + 4 * f;  // the window: 40 x 40 at (x0, 96)
    auto window = [&](int x, int y) { return x >= x0 && x < x0 + 40 && y >= 96 && y < 136; };
    for (int y = 0; y < p.mb_height * 16; ++y)
      for (int x = 0; x < p.luma_stride; ++x)
        if (window(x, y))
          Panning(0, x - x0, y, &p.y[static_cast<size_t>(y) * p.luma_stride + x]);
        else
          p.y[static_cast<size_t>(y) * p.luma_stride + x] = static_cast<uint8_t>(100 + shade);
    for (int y = 0; y < p.mb_height * 8; ++y)
      for (int x = 0; x < p.chroma_stride; ++x) {
        p.cb[static_cast<size_t>(y) * p.chroma_stride + x] = static_cast<uint8_t>(window(2 * x, 2 * y) ? 128 : 140 + f);
        p.cr[static_cast<size_t>(y) * p.chroma_stride + x] = static_cast<uint8_t>(window(2 * x, 2 * y) ? 128 : 110 - f);
      }
    const EncodedPicture e = encoder.Encode(p, false, &out);
    const mpeg::YuvPicture& rec = encoder.Reconstruction();
    if (e.quantiser > 4) continue;  // coarser quantisers cannot add a single step to a block
    if (f > 0) EXPECT_EQ(e.key, f % 3 == 0) << "picture " << f << " (the brightness changes every third)";
    if (!e.key && e.quantiser == 4) ++coarse;
    // The flat part, away from the window's macroblocks (by macroblock column).
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if ((x / 16 + 1) * 16 > x0 - 16 && x / 16 * 16 < x0 + 56) continue;
        const size_t l = static_cast<size_t>(y) * p.luma_stride + x;
        const size_t c = static_cast<size_t>(y / 2) * p.chroma_stride + x / 2;
        wrong += rec.y[l] != p.y[l] || rec.cb[c] != p.cb[c] || rec.cr[c] != p.cr[c];
      }
    EXPECT_EQ(wrong, 0) << "picture " << f << " at quantiser " << e.quantiser;
  }
  EXPECT_GT(coarse, 0) << "no P picture at quantiser 4: the case is not tested";
}

TEST(Mpeg4Encoder, RefusesSettingsOutOfRange) {
  EncoderSettings s;
  s.width = 320;
  s.height = 240;
  VideoEncoder e;
  EXPECT_TRUE(e.Open(s));
  for (auto change : std::vector<std::function<void(EncoderSettings&)>>{
           [](EncoderSettings& x) { x.width = 0; }, [](EncoderSettings& x) { x.height = 5000; },
           [](EncoderSettings& x) { x.time_resolution = 0; }, [](EncoderSettings& x) { x.key_interval = 0; },
           [](EncoderSettings& x) { x.bit_rate = 0; }, [](EncoderSettings& x) { x.ticks_per_frame = 31; }}) {
    EncoderSettings bad = s;
    change(bad);
    EXPECT_FALSE(e.Open(bad));
  }
  // A picture of another size is not coded.
  ASSERT_TRUE(e.Open(s));
  mpeg::YuvPicture other;
  ASSERT_TRUE(other.Allocate(160, 120));
  std::vector<uint8_t> out;
  e.Encode(other, false, &out);
  EXPECT_TRUE(out.empty());
}

}  // namespace
