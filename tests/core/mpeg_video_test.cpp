// The MPEG-2 intra encoder of the MPEG stand-ins: bits, tables, DCT, colour conversion, and
// pictures that a decoder of our own and ffmpeg (when installed) read back to what the
// encoder meant.
#include <gtest/gtest.h>


#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/core/ffmpeg_run.h"
#include "peers/codec/bit_writer.h"
#include "peers/codec/dct.h"
#include "peers/codec/mpeg2_tables.h"
#include "peers/codec/mpeg2_video.h"
#include "peers/codec/yuv_picture.h"

using namespace mpeg;

namespace {

// Spells a code's length low bits out as text, most significant bit first: a code of length 3 and
// value 4 gives "100".
std::string Bits(const VlcCode& c) {
  std::string s;
  for (int i = c.length - 1; i >= 0; --i) s += ((c.bits >> i) & 1) ? '1' : '0';
  return s;
}

// True when no code of the set is a prefix of another.
bool PrefixFree(const std::vector<std::string>& codes) {
  // Checks every ordered pair, so a duplicated code also counts as a prefix and gives false. A
  // longer codes[i] never matches a shorter codes[j].
  for (size_t i = 0; i < codes.size(); ++i)
    for (size_t j = 0; j < codes.size(); ++j)
      if (i != j && codes[j].compare(0, codes[i].size(), codes[i]) == 0) return false;
  return true;
}

// Sum of 2 to the minus length of each code. A prefix code is complete exactly when this is 1:
// "0", "10" and "11" give 0.5 + 0.25 + 0.25.
double Kraft(const std::vector<std::string>& codes) {
  double sum = 0;
  for (const auto& c : codes) sum += std::ldexp(1.0, -static_cast<int>(c.size()));
  return sum;
}

// ------------------------------------------------------------------------------------------
// A decoder of what the encoder writes: sequence header and extension, GOP, picture header and
// coding extension, one slice per macroblock row, intra macroblocks. It checks the syntax as
// it goes and reconstructs the picture.
struct Decoded {
  // ok is set only by Run reaching the end with at least one picture. error names the first check
  // that failed.
  bool ok = false;
  std::string error;
  // ext_n and ext_d are the frame rate extension fields of the sequence extension, and pictures
  // counts picture headers.
  int width = 0, height = 0, rate_code = 0, ext_n = 0, ext_d = 0, pictures = 0;
  YuvPicture picture;
  // Holds one quantiser per slice, in the order the slices were read.
  std::vector<int> quantisers;
};

// Reads the stream one start code at a time. A BitReader starts after each code, sequence fields
// fill d_, and each slice is decoded straight into d_.picture. The decoder keeps a reference to
// the data, which must outlive it.
class TestDecoder {
 public:
  explicit TestDecoder(const std::vector<uint8_t>& data) : data_(data) {}

  Decoded Run() {
    size_t pos = 0;
    bool have_sequence = false;
    // Counts the slices of the current picture and is reset by each picture header, so slice codes
    // must come in order from 1.
    int slices = 0;
    while (Next(&pos)) {
      const uint8_t code = data_[pos + 3];
      // Each header is read from just after its 4-byte start code to the end of the data.
      BitReader r(&data_[pos + 4], data_.size() - pos - 4);
      // Sequence header: 12-bit width and height, then aspect, rate code, bit rate, marker, buffer
      // size and flags. The order of these checks is the order of the fields.
      if (code == 0xB3) {
        d_.width = static_cast<int>(r.Get(12));
        d_.height = static_cast<int>(r.Get(12));
        if (r.Get(4) != 1) return Fail("aspect");
        d_.rate_code = static_cast<int>(r.Get(4));
        // The 18-bit bit rate is skipped and not checked.
        r.Get(18);
        if (!r.GetBit()) return Fail("marker");
        r.Get(10);
        if (r.GetBit()) return Fail("constrained");
        if (!r.GetBit()) return Fail("intra matrix not loaded");
        // The matrix is sent in zigzag order, so its i-th value belongs at raster position
        // ZigzagScan()[i].
        for (int i = 0; i < 64; ++i)
          if (r.Get(8) != IntraMatrix()[ZigzagScan()[i]]) return Fail("matrix");
        if (r.GetBit()) return Fail("non-intra matrix");
        have_sequence = true;
      } else if (code == 0xB5) {
        const uint32_t id = r.Get(4);
        if (id == 1) {
          r.Get(8);
          if (!r.GetBit()) return Fail("progressive_sequence");
          if (r.Get(2) != 1) return Fail("chroma format");
          // The 2-bit size extensions become bits 12 and 13 of the width and height already read
          // from the sequence header.
          d_.width |= static_cast<int>(r.Get(2)) << 12;
          d_.height |= static_cast<int>(r.Get(2)) << 12;
          r.Get(12);
          if (!r.GetBit()) return Fail("marker");
          r.Get(8);
          r.GetBit();
          d_.ext_n = static_cast<int>(r.Get(2));
          d_.ext_d = static_cast<int>(r.Get(5));
          // The picture can only be allocated here, once both parts of the size are known. A slice
          // that arrives before this finds mb_height 0 and fails.
          if (!d_.picture.Allocate(d_.width, d_.height)) return Fail("size");
        } else if (id == 8) {
          // All four f_code fields must be 15, the value for pictures without motion vectors.
          if (r.Get(16) != 0xFFFF) return Fail("f_code");
          // A DC precision of 0 means 8-bit DC, which matches the predictor reset to 128 in Slice.
          // Structure 3 is a frame picture.
          if (r.Get(2) != 0) return Fail("dc precision");
          if (r.Get(2) != 3) return Fail("structure");
          r.GetBit();
          if (!r.GetBit()) return Fail("frame_pred_frame_dct");
          r.Get(5);
        } else {
          return Fail("extension id");
        }
      } else if (code == 0xB8) {
        r.Get(25);
        if (!r.GetBit()) return Fail("closed_gop");
      } else if (code == 0x00) {
        if (!have_sequence) return Fail("picture before sequence");
        if (r.Get(10) != 0) return Fail("temporal reference");
        if (r.Get(3) != 1) return Fail("not an I picture");
        ++d_.pictures;
        slices = 0;
      } else if (code >= 0x01 && code <= 0xAF) {
        if (code != slices + 1) return Fail("slice order");
        ++slices;
        // Slice has already recorded the failure in d_ through Fail.
        if (!Slice(r, code - 1)) return d_;
      } else {
        return Fail("unexpected start code");
      }
      // Stepping past the prefix lets Next look for the following start code. The slice data
      // between them is scanned byte by byte for the next 00 00 01.
      pos += 4;
    }
    d_.ok = d_.pictures > 0;
    if (!d_.ok) d_.error = "no picture";
    return d_;
  }

 private:
  // Returns a copy of the state so Run can return it directly.
  Decoded Fail(const char* what) {
    d_.ok = false;
    d_.error = what;
    return d_;
  }

  // Stops three bytes short of the end, so a found prefix always has its code byte in the data.
  bool Next(size_t* pos) {
    for (size_t p = *pos; p + 3 < data_.size(); ++p)
      if (data_[p] == 0 && data_[p + 1] == 0 && data_[p + 2] == 1) {
        *pos = p;
        return true;
      }
    return false;
  }

  // Reads a code of the table given as (code, value) pairs, bit by bit.
  template <class Entry, class Match>
  bool ReadCode(BitReader& r, const std::vector<Entry>& table, Match match, Entry* found) {
    for (int length = 1; length <= 17; ++length) {
      const uint32_t bits = r.Peek(length);
      for (const Entry& e : table)
        if (match(e, bits, length)) {
          r.Skip(length);
          *found = e;
          return true;
        }
    }
    return false;
  }

  // Reads one intra block, its DC size code, DC difference and AC run and level pairs up to the
  // end-of-block code, into levels in raster order.
  bool Block(BitReader& r, bool chroma, int* predictor, BlockLevels* b) {
    *b = BlockLevels();
    int size = -1;
    // DC size codes are prefix-free, so at most one size can match the bits ahead.
    for (int s = 0; s < 12 && size < 0; ++s) {
      const VlcCode c = DcSizeCode(chroma, s);
      if (r.Peek(c.length) == c.bits) {
        r.Skip(c.length);
        size = s;
      }
    }
    if (size < 0) return false;
    int diff = 0;
    if (size > 0) {
      const int v = static_cast<int>(r.Get(size));
      // Values in the upper half of the size's range are positive and the rest negative: for size
      // 3, v = 5 gives 5 and v = 2 gives 2 + 1 - 8 = -5.
      diff = v >= (1 << (size - 1)) ? v : v + 1 - (1 << size);
    }
    *predictor += diff;
    b->dc = *predictor;
    int count;
    const AcEntry* table = AcTable(&count);
    // Position 0 of the scan is the DC, so AC coefficients start at 1.
    int index = 1;
    for (;;) {
      if (r.Peek(2) == kEndOfBlock.bits) {
        r.Skip(2);
        return true;
      }
      int run, level;
      // An escape carries a 6-bit run and a 12-bit two's complement level: 4095 reads as -1. A
      // level of 0 or -2048 fails the block.
      if (r.Peek(6) == kEscape.bits) {
        r.Skip(6);
        run = static_cast<int>(r.Get(6));
        level = static_cast<int>(r.Get(12));
        if (level >= 2048) level -= 4096;
        if (level == 0 || level == -2048) return false;
      } else {
        const AcEntry* hit = nullptr;
        // Lengths are tried shortest first. Since the table is prefix-free, the first match is the
        // code.
        for (int length = 2; length <= 16 && !hit; ++length)
          for (int i = 0; i < count; ++i)
            if (table[i].code.length == length && r.Peek(length) == table[i].code.bits) {
              hit = &table[i];
              break;
            }
        if (!hit) return false;
        r.Skip(hit->code.length);
        run = hit->run;
        // A sign bit follows each table code, and 1 means negative.
        level = r.GetBit() ? -hit->level : hit->level;
      }
      index += run;
      // A run that would put a coefficient past scan position 63 fails the block.
      if (index > 63) return false;
      b->ac[ZigzagScan()[index]] = static_cast<int16_t>(level);
      ++index;
    }
  }

  // Decodes one slice covering a whole macroblock row and reconstructs its pixels with the same
  // ReconstructIntraBlock the tests use for their expected pictures.
  bool Slice(BitReader& r, int row) {
    const int q = static_cast<int>(r.Get(5));
    if (q == 0) {
      Fail("quantiser 0");
      return false;
    }
    d_.quantisers.push_back(q);
    // A set extra_bit_slice would announce extra slice information, which the decoder does not
    // accept.
    if (r.GetBit()) {
      Fail("extra_bit_slice");
      return false;
    }
    YuvPicture& p = d_.picture;
    if (row >= p.mb_height) {
      Fail("slice row");
      return false;
    }
    // Each slice resets the Y, Cb and Cr DC predictors to 128, the reset value for 8-bit DC
    // precision.
    int pred[3] = {128, 128, 128};
    for (int mx = 0; mx < p.mb_width; ++mx) {
      // Each macroblock must open with two 1 bits, read as an address increment of one and the
      // intra macroblock type. A skipped macroblock or a quantiser change fails here.
      if (r.Get(1) != 1 || r.Get(1) != 1) {
        Fail("macroblock header");
        return false;
      }
      BlockLevels b[6];
      for (int i = 0; i < 6; ++i)
        if (!Block(r, i >= 4, &pred[i < 4 ? 0 : i - 3], &b[i])) {
          Fail("block");
          return false;
        }
      // The four luma blocks are placed top left, top right, bottom left, bottom right inside the
      // 16 x 16 macroblock.
      uint8_t* y = &p.y[static_cast<size_t>(row) * 16 * p.luma_stride + mx * 16];
      ReconstructIntraBlock(b[0], q, y, p.luma_stride);
      ReconstructIntraBlock(b[1], q, y + 8, p.luma_stride);
      ReconstructIntraBlock(b[2], q, y + 8 * p.luma_stride, p.luma_stride);
      ReconstructIntraBlock(b[3], q, y + 8 * p.luma_stride + 8, p.luma_stride);
      // Chroma has half the resolution, one 8 x 8 block per macroblock for each of Cb and Cr.
      const size_t c = static_cast<size_t>(row) * 8 * p.chroma_stride + mx * 8;
      ReconstructIntraBlock(b[4], q, &p.cb[c], p.chroma_stride);
      ReconstructIntraBlock(b[5], q, &p.cr[c], p.chroma_stride);
    }
    // Only zero stuffing may follow up to the next start code.
    const size_t left = 8 - r.BitPosition() % 8;
    if (left < 8 && r.Peek(static_cast<int>(left)) != 0) {
      Fail("stuffing");
      return false;
    }
    return true;
  }

  const std::vector<uint8_t>& data_;
  Decoded d_;
};

// A picture with sharp edges, gradients and noise, as RGB24 bottom-up.
std::vector<uint8_t> TestImage(int w, int h, int stride) {
  std::vector<uint8_t> rgb(static_cast<size_t>(stride) * h, 0);
  std::mt19937 rng(7);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &rgb[static_cast<size_t>(h - 1 - y) * stride + x * 3];
      // Dark stripes 3 columns wide, one every 15 columns, on 9 of every 12 rows, in the right
      // half only.
      const bool text = ((x / 3) % 5 == 0) && (y % 12 < 9) && x > w / 2;
      p[0] = static_cast<uint8_t>(text ? 20 : (x * 255) / w);                       // B
      p[1] = static_cast<uint8_t>(text ? 20 : (y * 255) / h);                       // G
      // A repeating ramp plus 0 to 2 of noise.
      p[2] = static_cast<uint8_t>(text ? 20 : ((x + y) % 64) * 4 + (rng() % 3));    // R
    }
  return rgb;
}

// Compares only the top-left w x h samples, so padding is ignored. Identical planes give 99
// instead of dividing by zero.
double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int stride, int w, int h) {
  double se = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double d = static_cast<double>(a[static_cast<size_t>(y) * stride + x]) -
                       b[static_cast<size_t>(y) * stride + x];
      se += d * d;
    }
  const double mse = se / (static_cast<double>(w) * h);
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// Separate strides let a padded plane be compared with ffmpeg's tightly packed output.
int MaxDiff(const std::vector<uint8_t>& a, int stride_a, const uint8_t* b, int stride_b, int w, int h) {
  int m = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      m = std::max(m, std::abs(static_cast<int>(a[static_cast<size_t>(y) * stride_a + x]) -
                               b[static_cast<size_t>(y) * stride_b + x]));
  return m;
}

// Decodes an elementary stream with ffmpeg into yuv420p frames; false when ffmpeg is missing.
bool FfmpegDecode(const std::vector<uint8_t>& stream, std::vector<uint8_t>* yuv, std::string* why) {
  if (!testing_ffmpeg::Installed()) {
    *why = "ffmpeg is not installed";
    return false;
  }
  // Raw yuv420p output is each frame's Y plane, then Cb at w * h, then Cr at w * h * 5 / 4.
  testing_ffmpeg::Run(stream, "-f mpegvideo", "-f rawvideo -pix_fmt yuv420p", yuv, why);
  return true;
}

// Header fields for the tests: 15 frames a second at 2 Mbit/s.
SequenceInfo Sequence(int w, int h) {
  SequenceInfo info;
  info.width = w;
  info.height = h;
  info.rate = ChooseFrameRate(10000000 / 15);
  info.bit_rate = 2000000;
  return info;
}

}  // namespace

// ------------------------------------------------------------------------------------------

TEST(MpegBits, WritesMostSignificantFirstAndAlignsStartCodes) {
  std::vector<uint8_t> out;
  BitWriter b(&out);
  // 3 + 1 + 16 + 30 makes 50 bits. StartCode pads them with zeros to 56 bits, 7 bytes, before 00
  // 00 01 B3. The first byte is 101, 1 and the top nibble 1010 of 0xABCD, which gives 0xBA.
  b.Put(0x5, 3);        // 101
  b.Put(0x1, 1);        // 1
  b.Put(0xABCD, 16);
  b.Put(0x3FFFFFFF, 30);
  b.StartCode(0xB3);    // pads with zeros first
  const std::vector<uint8_t> expected = {0xBA, 0xBC, 0xDF, 0xFF, 0xFF, 0xFF, 0xC0,
                                         0x00, 0x00, 0x01, 0xB3};
  EXPECT_EQ(expected, out);
  BitReader r(out.data(), out.size());
  EXPECT_EQ(5u, r.Get(3));
  EXPECT_EQ(1u, r.Get(1));
  EXPECT_EQ(0xABCDu, r.Get(16));
  EXPECT_EQ(0x3FFFFFFFu, r.Get(30));
  EXPECT_FALSE(r.Overrun());
  // 11 bytes hold 88 bits. After 50 have been read, only 38 remain, so 64 more overrun.
  r.Get(32);
  r.Get(32);
  EXPECT_TRUE(r.Overrun());
}

TEST(MpegTables, ZigzagIsTheDefaultScan) {
  const uint8_t* z = ZigzagScan();
  const std::vector<int> head = {0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5};
  const std::vector<int> tail = {61, 54, 47, 55, 62, 63};
  for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(head[i], z[i]) << i;
  for (size_t i = 0; i < tail.size(); ++i) EXPECT_EQ(tail[i], z[58 + i]) << i;
  // 64 distinct values show the scan is a permutation of the block.
  std::set<int> seen(z, z + 64);
  EXPECT_EQ(64u, seen.size());
}

TEST(MpegTables, DcSizeCodesAreCompletePrefixCodes) {
  for (bool chroma : {false, true}) {
    std::vector<std::string> codes;
    for (int s = 0; s < 12; ++s) codes.push_back(Bits(DcSizeCode(chroma, s)));
    EXPECT_TRUE(PrefixFree(codes));
    EXPECT_NEAR(1.0, Kraft(codes), 1e-12);  // complete
  }
  EXPECT_EQ("100", Bits(DcSizeCode(false, 0)));
  EXPECT_EQ("00", Bits(DcSizeCode(true, 0)));
  EXPECT_EQ("11111110", Bits(DcSizeCode(false, 9)));
  EXPECT_EQ("1111111111", Bits(DcSizeCode(true, 11)));
}

TEST(MpegTables, CoefficientCodesArePrefixFreeAndFillTheirGroups) {
  int count;
  const AcEntry* table = AcTable(&count);
  std::vector<std::string> codes = {Bits(kEndOfBlock), Bits(kEscape)};
  std::set<std::pair<int, int>> pairs;
  for (int i = 0; i < count; ++i) {
    // The trailing "s" marks a code that a sign bit follows.
    codes.push_back(Bits(table[i].code) + "s");  // the sign bit belongs to the code
    // Every run and level pair appears once, and the lookup by pair returns the table's own code.
    EXPECT_TRUE(pairs.insert({table[i].run, table[i].level}).second) << table[i].run << "/" << table[i].level;
    EXPECT_EQ(table[i].code.bits, AcCode(table[i].run, table[i].level).bits);
  }
  // The sign is a free bit: a code with it must not be a prefix of another.
  std::vector<std::string> expanded;
  // Each signed code becomes two strings, one per sign, so the prefix and Kraft checks see the
  // bits as they are written.
  for (auto c : codes) {
    if (c.back() == 's') {
      c.pop_back();
      expanded.push_back(c + "0");
      expanded.push_back(c + "1");
    } else {
      expanded.push_back(c);
    }
  }
  EXPECT_TRUE(PrefixFree(expanded));
  // With the 14- to 16-bit codes we write as escapes, table B-14 is complete: everything but
  // the 14-bit and longer groups ("0000 0000 01", "0000 0000 001", "0000 0000 0001") is here.
  EXPECT_NEAR(1.0 - std::ldexp(1.0, -10) - std::ldexp(1.0, -11) - std::ldexp(1.0, -12) -
                  std::ldexp(1.0, -12),
              Kraft(expanded), 1e-12);
  // Pairs outside the table get length 0, meaning they must be written as escapes.
  EXPECT_EQ(0, AcCode(0, 16).length);
  EXPECT_EQ(0, AcCode(27, 1).length);
  EXPECT_EQ("011", Bits(AcCode(1, 1)));
  EXPECT_EQ("0000001011", Bits(AcCode(2, 3)));
}

TEST(MpegTables, FrameRatesOfTheRecorderAreExact) {
  // The numerator and denominator for each frame_rate_code, indexed by code.
  static const uint32_t kNum[9] = {0, 24000, 24, 25, 30000, 30, 50, 60000, 60};
  static const uint32_t kDen[9] = {0, 1001, 1, 1, 1001, 1, 1, 1001, 1};
  struct Case {
    int64_t frame_time;
    uint32_t num, den;
    bool plain;  // a frame_rate_code of its own, no extension
  } cases[] = {
      {10000000 / 5, 5, 1, false},   {10000000 / 10, 10, 1, false}, {10000000 / 15, 15, 1, false},
      {10000000 / 20, 20, 1, false}, {10000000 / 25, 25, 1, true},  {10000000 / 30, 30, 1, true},
      {417083, 24000, 1001, true},   {333667, 30000, 1001, true},   {0, 30, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame_time);
    const FrameRateCode r = ChooseFrameRate(c.frame_time);
    EXPECT_EQ(c.num, r.num);
    EXPECT_EQ(c.den, r.den);
    // What the header fields say is the same rate.
    EXPECT_EQ(static_cast<uint64_t>(kNum[r.code]) * (r.ext_n + 1) * c.den,
              static_cast<uint64_t>(kDen[r.code]) * (r.ext_d + 1) * c.num);
    if (c.plain) {
      EXPECT_EQ(0, r.ext_n);
      EXPECT_EQ(0, r.ext_d);
    }
  }
  // A rate no code gives exactly comes out close.
  const FrameRateCode seven = ChooseFrameRate(10000000 / 7);
  EXPECT_NEAR(7.0, static_cast<double>(seven.num) / seven.den, 0.1);
}

TEST(MpegDct, FastTransformMatchesTheDefinition) {
  std::mt19937 rng(1);
  for (int trial = 0; trial < 50; ++trial) {
    uint8_t block[64];
    double in[64], reference[64], back[64];
    for (int k = 0; k < 64; ++k) {
      block[k] = static_cast<uint8_t>(trial == 0 ? 255 : rng() % 256);
      in[k] = block[k];
    }
    float fast[64];
    // The fast transform's output is scaled, so each coefficient is multiplied by DctScale before
    // it is compared with the definition.
    FastForwardDct(block, 8, fast);
    ReferenceForwardDct(in, reference);
    for (int k = 0; k < 64; ++k) EXPECT_NEAR(reference[k], fast[k] * DctScale()[k], 0.02) << k;
    ReferenceInverseDct(reference, back);
    for (int k = 0; k < 64; ++k) EXPECT_NEAR(in[k], back[k], 1e-9);
  }
  // A flat block of 255 has F(0,0) = 8 * 255 and nothing else.
  uint8_t flat[64];
  std::fill(flat, flat + 64, 255);
  float f[64];
  FastForwardDct(flat, 8, f);
  EXPECT_NEAR(2040.0, f[0] * DctScale()[0], 0.01);
}

TEST(MpegColour, StudioRangeBt601WithPaddingAndRowOrder) {
  // 3 x 3 RGB24, bottom-up: the first row in memory is the picture's bottom row.
  const int w = 3, h = 3, stride = 12;
  // Each row has 9 bytes of pixels and 3 of padding.
  std::vector<uint8_t> rgb(stride * h, 0);
  auto set = [&](int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    uint8_t* p = &rgb[static_cast<size_t>(h - 1 - y) * stride + x * 3];
    p[0] = b;
    p[1] = g;
    p[2] = r;
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) set(x, y, 255, 255, 255);
  set(0, 0, 255, 0, 0);   // top left red
  set(2, 2, 0, 0, 0);     // bottom right black
  YuvPicture p;
  ASSERT_TRUE(p.Allocate(w, h));
  RgbToYuv420(rgb.data(), stride, 3, true, &p);
  EXPECT_NEAR(81, p.y[0], 1);         // red
  EXPECT_EQ(235, p.y[1]);             // white
  EXPECT_EQ(16, p.y[2 * p.luma_stride + 2]);  // black
  // Padding repeats the last column and row.
  EXPECT_EQ(16, p.y[2 * p.luma_stride + 15]);
  EXPECT_EQ(16, p.y[15 * p.luma_stride + 15]);
  EXPECT_EQ(235, p.y[15 * p.luma_stride + 1]);
  // Pure colours: red gives Cb 90 and Cr 240.
  YuvPicture red;
  ASSERT_TRUE(red.Allocate(2, 2));
  // Two rows of two red pixels, top-down, with a stride of 8, so each row ends in 2 padding bytes.
  std::vector<uint8_t> reds = {0, 0, 255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0};
  RgbToYuv420(reds.data(), 8, 3, false, &red);
  EXPECT_EQ(90, red.cb[0]);
  EXPECT_EQ(240, red.cr[0]);
  // 32-bit pixels read the same way.
  YuvPicture white;
  ASSERT_TRUE(white.Allocate(1, 1));
  const uint8_t bgra[4] = {255, 255, 255, 0};
  // With 4-byte pixels the fourth byte is skipped.
  RgbToYuv420(bgra, 4, 4, true, &white);
  EXPECT_EQ(235, white.y[0]);
  EXPECT_EQ(128, white.cb[0]);
  EXPECT_FALSE(YuvPicture().Allocate(0, 10));
  EXPECT_FALSE(YuvPicture().Allocate(10, 2801));
}

TEST(MpegVideo, PictureDecodesToTheSourceWithinTheQuantiser) {
  // 100 x 52 pads to 7 x 4 macroblocks, so each picture has 4 slices.
  const int w = 100, h = 52, stride = 300;  // not whole macroblocks
  const std::vector<uint8_t> rgb = TestImage(w, h, stride);
  YuvPicture src;
  ASSERT_TRUE(src.Allocate(w, h));
  RgbToYuv420(rgb.data(), stride, 3, true, &src);
  for (int q : {1, 4, 16, 31}) {
    SCOPED_TRACE(q);
    std::vector<uint8_t> stream;
    WriteSequenceAndGop(Sequence(w, h), 0, &stream);
    const size_t picture = WriteIntraPicture(src, q, &stream);
    EXPECT_LE(stream.size(), MaxCodedFrameSize(w, h));
    EXPECT_GT(picture, 0u);
    TestDecoder decoder(stream);
    const Decoded d = decoder.Run();
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(w, d.width);
    EXPECT_EQ(h, d.height);
    EXPECT_EQ(5, d.rate_code);
    EXPECT_EQ(1, d.ext_d);  // 15 = 30 / 2
    // One slice per macroblock row, all at the picture's quantiser.
    EXPECT_EQ(std::vector<int>(4, q), d.quantisers);
    const double psnr = Psnr(src.y, d.picture.y, src.luma_stride, w, h);
    if (q == 1) EXPECT_GT(psnr, 40);
    if (q == 4) EXPECT_GT(psnr, 33);
    EXPECT_GT(psnr, 20);
    EXPECT_GT(Psnr(src.cb, d.picture.cb, src.chroma_stride, w / 2, h / 2), 25);
  }
}

TEST(MpegVideo, FlatAreasCostLittleAndComeBackExact) {
  YuvPicture p;
  ASSERT_TRUE(p.Allocate(320, 240));
  std::fill(p.y.begin(), p.y.end(), 200);
  std::vector<uint8_t> stream;
  // The picture alone is written, with no sequence header. The header is put in front of it
  // further down before decoding.
  WriteIntraPicture(p, 8, &stream);
  // 300 macroblocks of DC-only blocks: a few bits each.
  EXPECT_LT(stream.size(), 300u * 6);
  std::vector<uint8_t> all;
  WriteSequenceAndGop(Sequence(320, 240), 0, &all);
  all.insert(all.end(), stream.begin(), stream.end());
  const Decoded d = TestDecoder(all).Run();
  ASSERT_TRUE(d.ok) << d.error;
  // Flat planes must reconstruct with no error at all.
  EXPECT_EQ(p.y, d.picture.y);
  EXPECT_EQ(p.cr, d.picture.cr);
}

// ------------------------------------------------------------------------- against ffmpeg

// Every code of the table, with both signs, after runs, and escapes at the range's ends:
// ffmpeg's decoder must read the picture to what our reconstruction says.
TEST(MpegVideoFfmpeg, EveryCoefficientCodeDecodesAsMeant) {
  int count;
  const AcEntry* table = AcTable(&count);
  struct Pair {
    int run, level;
  };
  std::vector<Pair> pairs;
  for (int i = 0; i < count; ++i) {
    pairs.push_back({table[i].run, table[i].level});
    pairs.push_back({table[i].run, -table[i].level});
  }
  // Escapes: long runs, large levels up to what reconstructs without saturating at q = 1.
  pairs.push_back({0, 1023});
  pairs.push_back({1, -1023});
  pairs.push_back({40, 3});
  pairs.push_back({0, 16});
  pairs.push_back({27, -1});
  pairs.push_back({62, 1});

  // 48 macroblocks at q = 1, the finest quantiser, so levels reach the picture with the least
  // rounding.
  const int mb_w = 8, mb_h = 6, q = 1;
  std::vector<BlockLevels> blocks(static_cast<size_t>(mb_w) * mb_h * 6);
  size_t next = 0;
  std::mt19937 rng(3);
  for (BlockLevels& b : blocks) {
    b.dc = static_cast<int>(rng() % 256);
    int index = 1;
    // Two or three pairs a block, so codes follow each other.
    for (int k = 0; k < 3; ++k) {
      const Pair& p = pairs[next % pairs.size()];
      // A pair whose run would pass position 63 ends the block early. It stays next in line for
      // the following block.
      if (index + p.run > 63) break;
      index += p.run;
      b.ac[ZigzagScan()[index]] = static_cast<int16_t>(p.level);
      ++index;
      ++next;
    }
  }
  // Every pair, with both signs, must have been placed in some block.
  ASSERT_GE(next, pairs.size());

  std::vector<uint8_t> stream;
  WriteSequenceAndGop(Sequence(mb_w * 16, mb_h * 16), 0, &stream);
  // The levels are written directly, with no forward DCT, so the stream holds exactly these pairs.
  IntraPictureWriter writer(&stream, mb_w, mb_h, q);
  for (size_t m = 0; m < blocks.size() / 6; ++m) writer.Macroblock(&blocks[m * 6]);
  writer.Finish();

  // Our own reading of the stream gives back the very levels.
  const Decoded ours = TestDecoder(stream).Run();
  ASSERT_TRUE(ours.ok) << ours.error;
  YuvPicture expected;
  ASSERT_TRUE(expected.Allocate(mb_w * 16, mb_h * 16));
  // The expected picture is built by reconstructing the same levels, macroblock by macroblock, in
  // the slice decoder's layout.
  for (int m = 0; m < mb_w * mb_h; ++m) {
    const int mx = m % mb_w, my = m / mb_w;
    uint8_t* y = &expected.y[static_cast<size_t>(my) * 16 * expected.luma_stride + mx * 16];
    const BlockLevels* b = &blocks[static_cast<size_t>(m) * 6];
    ReconstructIntraBlock(b[0], q, y, expected.luma_stride);
    ReconstructIntraBlock(b[1], q, y + 8, expected.luma_stride);
    ReconstructIntraBlock(b[2], q, y + 8 * expected.luma_stride, expected.luma_stride);
    ReconstructIntraBlock(b[3], q, y + 8 * expected.luma_stride + 8, expected.luma_stride);
    const size_t c = static_cast<size_t>(my) * 8 * expected.chroma_stride + mx * 8;
    ReconstructIntraBlock(b[4], q, &expected.cb[c], expected.chroma_stride);
    ReconstructIntraBlock(b[5], q, &expected.cr[c], expected.chroma_stride);
  }
  EXPECT_EQ(expected.y, ours.picture.y);
  EXPECT_EQ(expected.cb, ours.picture.cb);

  std::vector<uint8_t> yuv;
  std::string why;
  if (!FfmpegDecode(stream, &yuv, &why)) GTEST_SKIP() << why;
  const int w = mb_w * 16, h = mb_h * 16;
  // One frame of yuv420p is w * h luma bytes plus a quarter of that for each chroma plane.
  ASSERT_EQ(static_cast<size_t>(w * h * 3 / 2), yuv.size()) << why;
  // An inverse DCT within the standard's accuracy differs from the definition by one at most.
  EXPECT_LE(MaxDiff(expected.y, expected.luma_stride, yuv.data(), w, w, h), 1);
  EXPECT_LE(MaxDiff(expected.cb, expected.chroma_stride, yuv.data() + w * h, w / 2, w / 2, h / 2), 1);
  EXPECT_LE(MaxDiff(expected.cr, expected.chroma_stride, yuv.data() + w * h * 5 / 4, w / 2, w / 2, h / 2), 1);
}

TEST(MpegVideoFfmpeg, EncodedFramesDecodeAsOurDecoderSaysWithTheRightSize) {
  const int w = 200, h = 104, stride = 600;
  const std::vector<uint8_t> rgb = TestImage(w, h, stride);
  YuvPicture src;
  ASSERT_TRUE(src.Allocate(w, h));
  RgbToYuv420(rgb.data(), stride, 3, true, &src);
  std::vector<uint8_t> stream;
  for (int frame = 0; frame < 3; ++frame) {
    // Each frame gets its own sequence header and GOP, and quantisers 3, 8 and 13.
    WriteSequenceAndGop(Sequence(w, h), frame, &stream);
    WriteIntraPicture(src, 3 + frame * 5, &stream);
  }
  const Decoded ours = TestDecoder(stream).Run();
  ASSERT_TRUE(ours.ok) << ours.error;
  EXPECT_EQ(3, ours.pictures);

  std::vector<uint8_t> yuv;
  std::string why;
  if (!FfmpegDecode(stream, &yuv, &why)) GTEST_SKIP() << why;
  const size_t frame_size = static_cast<size_t>(w * h * 3 / 2);
  ASSERT_EQ(3 * frame_size, yuv.size()) << why;
  EXPECT_TRUE(why.empty()) << why;
  // The last picture is what our decoder holds.
  const uint8_t* last = yuv.data() + 2 * frame_size;
  EXPECT_LE(MaxDiff(ours.picture.y, ours.picture.luma_stride, last, w, w, h), 1);
  EXPECT_LE(MaxDiff(ours.picture.cr, ours.picture.chroma_stride, last + w * h * 5 / 4, w / 2, w / 2, h / 2), 1);
}
