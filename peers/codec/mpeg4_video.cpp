#include "peers/codec/mpeg4_video.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "peers/codec/bit_writer.h"
#include "peers/codec/block_ops.h"
#include "peers/codec/dct.h"
#include "peers/codec/mpeg2_tables.h"
#include "peers/codec/mpeg4_tables.h"

namespace mpeg4 {
namespace {

using mpeg::BitWriter;
using mpeg::YuvPicture;

constexpr int kSearchRange = 15;  // whole samples each way (f_code 1 reaches 16)
constexpr int kMinQuantiser = 1;
// The rate control's finest: quantiser 1 costs about half as much again as 2 for a change
// no one sees, and on a screen whose flat areas cost the same at any quantiser it drew the
// rate control into paying for it with coarse pictures. 1 is used where bits would
// otherwise be stuffed.
constexpr int kRateMinQuantiser = 2;
constexpr int kMaxQuantiser = 31;
constexpr int kMaxWidth = 4096;
constexpr int kMaxHeight = 2800;
constexpr int kNotIntra = -1;  // DC grid entry of a block that no intra DC predicts from
// An intra macroblock in a P-VOP must win by this much SAD: a flat block that changed (a
// background fading) is cheaper and exact as its DC alone.
constexpr int kIntraBias = 64;

void Put(BitWriter& b, Code c) { b.Put(c.bits, c.length); }

// What MPEG-4 puts before a start code: a zero bit, then ones up to the byte boundary.
void Stuff(BitWriter& b) {
  b.Put(0, 1);
  while (!b.Aligned()) b.Put(1, 1);
}

int LumaDcScaler(int q) { return q <= 4 ? 8 : q <= 8 ? 2 * q : q <= 24 ? q + 8 : 2 * q - 16; }
int ChromaDcScaler(int q) { return q <= 4 ? 8 : q <= 24 ? (q + 13) / 2 : q - 6; }

// The quantised levels of one block in raster order; for intra blocks level[0] is the DC level.
struct Block {
  int16_t level[64];
  bool coded;  // coefficients to write (intra: any AC level; inter: any level)
};

// Fast-DCT outputs to coefficients, divided by 2q: the factors of one quantiser.
struct Quantiser {
  explicit Quantiser(int q_) : q(q_) {
    const float* scale = mpeg::DctScale();
    for (int k = 0; k < 64; ++k) factor[k] = scale[k] / (2.0f * q);
  }
  int q;
  float factor[64];
};

void QuantiseIntra(const uint8_t* src, int stride, const Quantiser& quant, int dc_scaler, Block* b) {
  float coef[64];
  mpeg::FastForwardDct(src, stride, coef);
  // Levels rounded a quarter up: the edges of text and windows keep their contrast.
  b->coded = mpeg::QuantiseLevels(coef, quant.factor, 1.0f, nullptr, 0.25f, 2047, b->level);
  const float dc = coef[0] * mpeg::DctScale()[0];
  b->level[0] = static_cast<int16_t>(std::min(254L, std::max(1L, std::lround(dc / dc_scaler))));
}

// The level whose reconstruction adds exactly c to every sample of a block (what a flat area
// whose brightness or colour moved by c needs), or 0 where none does at quantiser q.
int ExactDcLevel(int c, int q) {
  // The inverse DCT of a DC-only block adds F / 8 to each sample, rounded (F = (2 level + 1) q,
  // less 1 for even q, is odd: no ties). The smallest level reaching c, if it is not past it.
  const int odd_fix = (q & 1) ? 0 : 1;
  const int magnitude = std::abs(c);
  const int below = 8 * magnitude - 4 + odd_fix - q;  // (2 level) q must reach this
  const int level = std::max(1, (below + 2 * q - 1) / (2 * q));
  if ((((2 * level + 1) * q - odd_fix + 4) >> 3) != magnitude) return 0;
  return c < 0 ? -level : level;
}

void QuantiseInter(const int16_t* residual, const Quantiser& quant, Block* b) {
  float coef[64];
  mpeg::FastForwardDct(residual, coef);
  // A narrow dead zone: on a screen what is left out stays wrong until the next key frame.
  b->coded = mpeg::QuantiseLevels(coef, quant.factor, 1.0f, nullptr, -0.0625f, 2047, b->level);
  if (!b->coded && residual[0] != 0) {
    // No AC level: where the residual is flat (a background that changed shade), the DC
    // level that makes it exact, if one does, whatever the dead zone made of it.
    int differ = 0;
    for (int i = 1; i < 64; ++i) differ |= residual[i] ^ residual[0];
    if (!differ) {
      const int level = ExactDcLevel(residual[0], quant.q);
      if (level) b->level[0] = static_cast<int16_t>(level);
    }
  }
  b->coded = b->coded || b->level[0] != 0;
}

// What the decoder makes of the levels: H.263 inverse quantisation, then the inverse DCT.
void Dequantise(const Block& b, bool intra, int q, int dc_scaler, int out[64]) {
  int coef[64] = {};
  const int odd_fix = (q & 1) ? 0 : 1;
  for (uint64_t left = mpeg::NonZeroMask(b.level); left; left &= left - 1) {
    const int k = mpeg::LowestBit(left);
    const int level = b.level[k];
    int v;
    if (intra && k == 0) {
      v = level * dc_scaler;
    } else {
      const int m = q * (2 * std::abs(level) + 1) - odd_fix;
      v = level < 0 ? -m : m;
      v = std::min(2047, std::max(-2048, v));
    }
    coef[k] = v;
  }
  mpeg::InverseDct(coef, out);
}

// Run/level events of a block in zigzag order from position first, with the escapes of
// MPEG-4 (level offset, run offset, fixed length) for events without a code.
void WriteCoefficients(BitWriter& bits, const Block& b, bool intra, int first) {
  const uint8_t* zigzag = mpeg::ZigzagScan();
  int previous = first - 1;
  for (uint64_t left = mpeg::ScanOrderMask(b.level) >> first << first; left; left &= left - 1) {
    const int i = mpeg::LowestBit(left);
    const int run = i - previous - 1;
    previous = i;
    const int level = b.level[zigzag[i]];
    const bool last = (left & (left - 1)) == 0;
    const int magnitude = std::abs(level);
    const uint32_t sign = level < 0 ? 1 : 0;
    Code code = Coefficient(intra, last, run, magnitude);
    if (code.length) {
      bits.Put((code.bits << 1) | sign, code.length + 1);
    } else {
      const int max_level = MaxLevel(intra, last, run);
      const int max_run = MaxRun(intra, last, magnitude);
      Code first_escape = max_level > 0 ? Coefficient(intra, last, run, magnitude - max_level) : Code{};
      Code second_escape =
          max_run >= 0 ? Coefficient(intra, last, run - max_run - 1, magnitude) : Code{};
      Put(bits, kEscape);
      if (first_escape.length) {
        bits.Put(0, 1);
        bits.Put((first_escape.bits << 1) | sign, first_escape.length + 1);
      } else if (second_escape.length) {
        bits.Put(2, 2);
        bits.Put((second_escape.bits << 1) | sign, second_escape.length + 1);
      } else {
        bits.Put(3, 2);
        bits.Put(last ? 1 : 0, 1);
        bits.Put(static_cast<uint32_t>(run), 6);
        bits.Put(1, 1);
        bits.Put(static_cast<uint32_t>(level) & 0xFFF, 12);
        bits.Put(1, 1);
      }
    }
  }
}

void WriteIntraDc(BitWriter& bits, int diff, bool chroma) {
  int size = 0;
  for (int m = std::abs(diff); m; m >>= 1) ++size;
  Put(bits, DcSize(chroma, size));
  if (size == 0) return;
  bits.Put(static_cast<uint32_t>(diff > 0 ? diff : diff + (1 << size) - 1), size);
  if (size > 8) bits.Put(1, 1);  // marker
}

void WriteMotionComponent(BitWriter& bits, int diff) {
  // f_code 1: differences wrap into -32..31 half samples.
  if (diff < -32) diff += 64;
  if (diff > 31) diff -= 64;
  const Code code = MotionMagnitude(std::abs(diff));
  if (diff == 0) {
    Put(bits, code);
  } else {
    bits.Put((code.bits << 1) | (diff < 0 ? 1u : 0u), code.length + 1);
  }
}

int MotionBits(int diff) {
  if (diff < -32) diff += 64;
  if (diff > 31) diff -= 64;
  return MotionMagnitude(std::abs(diff)).length + (diff != 0);
}

// Puts count macroblock stuffing codes (P-VOP: not_coded 0 first) at bit position at of out,
// in front of the first macroblock; count codes fill whole bytes, so what follows keeps its
// alignment.
void InsertStuffing(std::vector<uint8_t>* out, uint64_t at, bool intra, uint64_t count) {
  const std::vector<uint8_t> tail(out->begin() + static_cast<ptrdiff_t>(at / 8), out->end());
  const int lead = static_cast<int>(at % 8);
  out->resize(at / 8);
  BitWriter b(out);
  if (lead) b.Put(tail[0] >> (8 - lead), lead);
  for (uint64_t i = 0; i < count; ++i) {
    if (!intra) b.Put(0, 1);
    Put(b, kMcbpcStuffing);
  }
  if (!tail.empty()) b.Put(tail[0], 8 - lead);
  for (size_t i = 1; i < tail.size(); ++i) b.Put(tail[i], 8);
}

// A reference plane as motion compensation reads it: samples beyond the coded area repeat
// the nearest edge sample (unrestricted motion vectors).
struct RefPlane {
  const uint8_t* data;
  int stride;
  int edge_w, edge_h;  // the area decoded samples come from
};

// Where motion-compensated prediction of a w x h block (w, h <= 16) at whole-sample position
// (x, y), half a sample further right when hx and down when hy, reads the reference: the plane
// itself, or a copy of the samples around it with the edges repeated into edge (17 x 17) when
// it reaches beyond them. Returns the block's first sample and sets its stride.
const uint8_t* ReferenceBlock(const RefPlane& ref, int x, int y, int w, int h, int hx, int hy, uint8_t* edge,
                              int* stride) {
  if (x >= 0 && y >= 0 && x + w + hx <= ref.edge_w && y + h + hy <= ref.edge_h) {
    *stride = ref.stride;
    return ref.data + static_cast<size_t>(y) * ref.stride + x;
  }
  for (int r = 0; r <= h; ++r) {
    const int sy = std::min(ref.edge_h - 1, std::max(0, y + r));
    for (int c = 0; c <= w; ++c) {
      const int sx = std::min(ref.edge_w - 1, std::max(0, x + c));
      edge[r * 17 + c] = ref.data[static_cast<size_t>(sy) * ref.stride + sx];
    }
  }
  *stride = 17;
  return edge;
}

// Motion-compensated prediction of a w x h block at whole-sample position (x, y) plus the
// half-sample flags hx, hy, with rounding control 0.
void Predict(const RefPlane& ref, int x, int y, int hx, int hy, int w, int h, uint8_t* out, int out_stride) {
  uint8_t edge[17 * 17];
  int stride = 0;
  const uint8_t* p = ReferenceBlock(ref, x, y, w, h, hx, hy, edge, &stride);
  mpeg::HalfSamplePredict(p, stride, hx, hy, w, h, out, out_stride);
}

// The chroma vector of a luma vector (half samples): a quarter-sample position rounds to the
// half sample.
inline int ChromaVector(int v) { return 2 * (v >> 2) + ((v & 3) != 0 ? 1 : 0); }

inline int Median(int a, int b, int c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }

}  // namespace

bool VideoEncoder::Open(const EncoderSettings& s) {
  if (s.width <= 0 || s.height <= 0 || s.width > kMaxWidth || s.height > kMaxHeight ||
      s.time_resolution < 1 || s.time_resolution > 65535 || s.ticks_per_frame < 1 ||
      s.ticks_per_frame > s.time_resolution || s.key_interval < 1 || s.bit_rate == 0)
    return false;
  settings_ = s;
  if (!reference_.Allocate(s.width, s.height) || !work_.Allocate(s.width, s.height) ||
      !previous_.Allocate(s.width, s.height))
    return false;
  time_bits_ = 1;
  while ((1 << time_bits_) < s.time_resolution) ++time_bits_;
  const size_t mbs = static_cast<size_t>(reference_.mb_width) * reference_.mb_height;
  vectors_.assign(mbs, Vector());
  mb_quantiser_.assign(mbs, kMaxQuantiser);
  work_quantiser_ = mb_quantiser_;
  have_previous_ = false;
  previous_vectors_.assign(mbs, Vector());
  rate_.Reset(s.bit_rate, static_cast<double>(s.time_resolution) / s.ticks_per_frame, s.width * s.height,
              s.key_interval, kRateMinQuantiser, kMaxQuantiser, 0);
  pictures_ = 0;
  last_seconds_ = 0;
  since_key_ = 0;
  WriteHeaders();
  open_ = true;
  return true;
}

void VideoEncoder::WriteHeaders() {
  headers_.clear();
  BitWriter b(&headers_);
  const int pixels = settings_.width * settings_.height;
  // Simple Profile level by picture size (level 3 up to CIF, 4a up to VGA, 5, then 6 at 720p).
  const int level = pixels <= 101376 ? 0x03 : pixels <= 307200 ? 0x04 : pixels <= 414720 ? 0x05 : 0x06;
  b.StartCode(0xB0);  // visual object sequence
  b.Put(static_cast<uint32_t>(level), 8);
  b.StartCode(0xB5);  // visual object
  b.Put(0, 1);        // no visual object identifier
  b.Put(1, 4);        // video
  b.Put(0, 1);        // no video signal type
  Stuff(b);
  b.StartCode(0x00);  // video object 0
  b.StartCode(0x20);  // video object layer 0
  b.Put(0, 1);        // random_accessible_vol
  b.Put(1, 8);        // simple object type
  b.Put(0, 1);        // no object layer identifier
  b.Put(1, 4);        // square pixels
  b.Put(1, 1);        // vol_control_parameters:
  b.Put(1, 2);        //   chroma 4:2:0
  b.Put(1, 1);        //   low delay (no B-VOPs)
  b.Put(0, 1);        //   no VBV parameters
  b.Put(0, 2);        // rectangular
  b.Put(1, 1);
  b.Put(static_cast<uint32_t>(settings_.time_resolution), 16);
  b.Put(1, 1);
  b.Put(1, 1);  // fixed VOP rate
  b.Put(static_cast<uint32_t>(settings_.ticks_per_frame), time_bits_);
  b.Put(1, 1);
  b.Put(static_cast<uint32_t>(settings_.width), 13);
  b.Put(1, 1);
  b.Put(static_cast<uint32_t>(settings_.height), 13);
  b.Put(1, 1);
  b.Put(0, 1);  // progressive
  b.Put(1, 1);  // OBMC disabled
  b.Put(0, 1);  // no sprites
  b.Put(0, 1);  // 8-bit samples
  b.Put(0, 1);  // H.263 quantisation
  b.Put(1, 1);  // complexity estimation disabled
  b.Put(1, 1);  // no resync markers
  b.Put(0, 1);  // not data partitioned
  b.Put(0, 1);  // no scalability
  Stuff(b);
}

EncodedPicture VideoEncoder::Encode(const YuvPicture& picture, bool force_key, std::vector<uint8_t>* out) {
  const EncodedPicture result = CodeNext(picture, force_key, out);
  if (result.quantiser) {  // coded
    previous_.y = picture.y;
    previous_.cb = picture.cb;
    previous_.cr = picture.cr;
  }
  return result;
}

EncodedPicture VideoEncoder::EncodeTaking(YuvPicture* picture, bool force_key, std::vector<uint8_t>* out) {
  const EncodedPicture result = CodeNext(*picture, force_key, out);
  if (result.quantiser) {
    previous_.y.swap(picture->y);
    previous_.cb.swap(picture->cb);
    previous_.cr.swap(picture->cr);
  }
  return result;
}

EncodedPicture VideoEncoder::CodeNext(const YuvPicture& picture, bool force_key, std::vector<uint8_t>* out) {
  EncodedPicture result;
  if (!open_ || picture.width != settings_.width || picture.height != settings_.height) return result;
  // key: a key frame of the interval; intra: that or a picture that changed all over (a
  // background changing shade, a new scene), which costs less as an I-VOP than as intra
  // macroblocks of a P-VOP. The rate control counts the latter among the P pictures: it does
  // not start an interval.
  const bool key = force_key || pictures_ == 0 || since_key_ >= settings_.key_interval;
  const size_t start = out->size();
  int q = static_cast<int>(std::lround(rate_.Quantiser(key)));
  // Finer than the rate control's finest where the bits would otherwise be stuffed.
  if (q <= kRateMinQuantiser && rate_.Stuffing(q, static_cast<uint64_t>(rate_.Predict(key, q))) > 0)
    q = kMinQuantiser;
  bool intra = key, coded = false;
  if (!key && LooksLikeCut(picture, q)) {
    // Confirmed by coding the top of the picture as a P-VOP, motion search and all.
    bool cut = false;
    result = CodePicture(picture, false, q, out, &cut);
    if (cut) out->resize(start);
    intra = cut;
    coded = !cut;
  }
  if (!coded) result = CodePicture(picture, intra, q, out, nullptr);
  // A picture far off its share (a new window, a scene cut; a key picture too coarse or too
  // fine for the interval) is coded again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int retry = static_cast<int>(std::lround(rate_.Retry(key, q, (out->size() - start) * 8)));
    if (!retry || retry == q) break;
    out->resize(start);
    q = retry;
    result = CodePicture(picture, intra, q, out, nullptr);
  }
  const uint64_t bits = (out->size() - start) * 8;
  // Where the finest quantiser leaves the stream short of its rate: stuffing codes, in groups
  // that fill whole bytes (8 of 9 bits in an I-VOP, 4 of 10 in a P-VOP).
  const uint64_t group = intra ? 72 : 40;
  const uint64_t groups = rate_.Stuffing(q, bits) / group;
  if (groups) InsertStuffing(out, start * 8 + first_macroblock_bit_, intra, groups * group / (intra ? 9 : 10));
  rate_.Update(key, q, bits, groups * group);
  last_q_ = q;
  mb_quantiser_.swap(work_quantiser_);
  have_previous_ = true;
  std::swap(reference_, work_);
  previous_vectors_.swap(vectors_);
  Advance(key);
  return result;
}

EncodedPicture VideoEncoder::Repeat(std::vector<uint8_t>* out) {
  EncodedPicture result;
  if (!open_ || pictures_ == 0) return result;
  const size_t start = out->size();
  BitWriter bits(out);
  WriteVopHeader(bits, false, last_q_);
  const int macroblocks = reference_.mb_width * reference_.mb_height;
  for (int i = 0; i < macroblocks; ++i) bits.Put(1, 1);  // not coded
  Stuff(bits);
  result.quantiser = last_q_;
  result.skipped = macroblocks;
  rate_.Update(false, last_q_, (out->size() - start) * 8);
  for (auto& v : previous_vectors_) v = Vector();
  Advance(false);
  return result;
}

bool VideoEncoder::LooksLikeCut(const YuvPicture& src, int q) const {
  if (!have_previous_) return false;
  // Nearly every macroblock changed and matches its old place worse than it matches its own
  // mean (the test the P-VOP's macroblocks make after their search); stops at the first
  // tenth that does not.
  const int mbw = src.mb_width, mbh = src.mb_height, ls = src.luma_stride;
  const int total = mbw * mbh;
  int others = 0;
  for (int mby = 0; mby < mbh; ++mby)
    for (int mbx = 0; mbx < mbw; ++mbx) {
      const size_t at = static_cast<size_t>(mby) * 16 * ls + static_cast<size_t>(mbx) * 16;
      int sad = 0;
      if (mpeg::SameMacroblock(src, previous_, mbx, mby) ||
          (sad = mpeg::Sad16(&src.y[at], ls, &reference_.y[at], ls)) <= 2 * q * 16 ||
          mpeg::Deviation16(&src.y[at], ls) + kIntraBias >= sad) {
        if (++others * 10 > total) return false;
      }
    }
  return true;
}

void VideoEncoder::Advance(bool intra) {
  last_seconds_ = static_cast<int64_t>(pictures_) * settings_.ticks_per_frame / settings_.time_resolution;
  ++pictures_;
  since_key_ = intra ? 1 : since_key_ + 1;
}

void VideoEncoder::WriteVopHeader(BitWriter& bits, bool intra, int q) const {
  const int64_t ticks = static_cast<int64_t>(pictures_) * settings_.ticks_per_frame;
  const int64_t seconds = ticks / settings_.time_resolution;
  bits.StartCode(0xB6);
  bits.Put(intra ? 0 : 1, 2);
  for (int64_t s = last_seconds_; s < seconds; ++s) bits.Put(1, 1);  // modulo_time_base
  bits.Put(0, 1);
  bits.Put(1, 1);
  bits.Put(static_cast<uint32_t>(ticks % settings_.time_resolution), time_bits_);
  bits.Put(1, 1);
  bits.Put(1, 1);  // vop_coded
  if (!intra) bits.Put(0, 1);  // rounding type 0
  bits.Put(0, 3);  // intra DC always with its own VLC
  bits.Put(static_cast<uint32_t>(q), 5);
  if (!intra) bits.Put(1, 3);  // f_code 1
}

EncodedPicture VideoEncoder::CodePicture(const YuvPicture& src, bool intra, int q, std::vector<uint8_t>* out,
                                         bool* cut) {
  EncodedPicture result;
  result.key = intra;
  result.quantiser = q;
  const size_t start = out->size();
  if (intra) out->insert(out->end(), headers_.begin(), headers_.end());
  BitWriter bits(out);

  WriteVopHeader(bits, intra, q);
  first_macroblock_bit_ = bits.BitPosition() - start * 8;

  const int mbw = src.mb_width, mbh = src.mb_height;
  const int ls = src.luma_stride, cs = src.chroma_stride;
  // Decoders extend the reference beyond the whole macroblocks they decoded (not beyond the
  // picture size: checked against ffmpeg with sizes that are not multiples of 16).
  const int edge_w = mbw * 16, edge_h = mbh * 16;
  const RefPlane ref_y{reference_.y.data(), ls, edge_w, edge_h};
  const RefPlane ref_cb{reference_.cb.data(), cs, (edge_w + 1) / 2, (edge_h + 1) / 2};
  const RefPlane ref_cr{reference_.cr.data(), cs, (edge_w + 1) / 2, (edge_h + 1) / 2};
  const Quantiser quant(q);
  const int luma_scaler = LumaDcScaler(q), chroma_scaler = ChromaDcScaler(q);
  const int lambda = q;

  // Reconstructed DC values (level * scaler) of intra blocks for DC prediction.
  const int gw = 2 * mbw;
  std::vector<int> luma_dc(static_cast<size_t>(gw) * 2 * mbh, kNotIntra);
  std::vector<int> cb_dc(static_cast<size_t>(mbw) * mbh, kNotIntra), cr_dc(cb_dc);
  auto dc_predict = [](const std::vector<int>& grid, int stride, int x, int y, int scaler, int* dir) {
    auto at = [&](int gx, int gy) {
      if (gx < 0 || gy < 0) return 1024;
      const int v = grid[static_cast<size_t>(gy) * stride + gx];
      return v == kNotIntra ? 1024 : v;
    };
    const int a = at(x - 1, y), b = at(x - 1, y - 1), c = at(x, y - 1);
    int pred = a;
    *dir = 0;
    if (std::abs(a - b) < std::abs(b - c)) {
      pred = c;
      *dir = 1;
    }
    return (pred + scaler / 2) / scaler;
  };

  Block blocks[6];
  uint8_t pred_y[256], pred_cb[64], pred_cr[64];
  int16_t residual[64];
  int rec[64];

  for (int mby = 0; mby < mbh; ++mby) {
    if (cut && mby * mbw * 4 >= mbw * mbh) {
      // A quarter of the picture coded: a cut when nearly all of it came out intra (the
      // caller codes it again as an I-VOP; what was written is discarded).
      *cut = result.intra_blocks * 20 >= mby * mbw * 19;
      if (*cut) return result;
      cut = nullptr;
    }
    for (int mbx = 0; mbx < mbw; ++mbx) {
      const size_t mb = static_cast<size_t>(mby) * mbw + mbx;
      const uint8_t* sy = &src.y[static_cast<size_t>(mby) * 16 * ls + mbx * 16];
      const uint8_t* scb = &src.cb[static_cast<size_t>(mby) * 8 * cs + mbx * 8];
      const uint8_t* scr = &src.cr[static_cast<size_t>(mby) * 8 * cs + mbx * 8];
      uint8_t* wy = &work_.y[static_cast<size_t>(mby) * 16 * ls + mbx * 16];
      uint8_t* wcb = &work_.cb[static_cast<size_t>(mby) * 8 * cs + mbx * 8];
      uint8_t* wcr = &work_.cr[static_cast<size_t>(mby) * 8 * cs + mbx * 8];
      const uint8_t* ry = &reference_.y[static_cast<size_t>(mby) * 16 * ls + mbx * 16];
      vectors_[mb] = Vector();

      bool code_intra = intra;
      Vector mv;
      Vector pred_mv;
      // Unchanged since the last picture, and coded then about as finely as now: the
      // reference stands. (Refining it again at the same quantiser only trades one rounding
      // for another, picture after picture.)
      const bool unchanged = !intra && have_previous_ && mb_quantiser_[mb] <= q + q / 2 + 1 &&
                             mpeg::SameMacroblock(src, previous_, mbx, mby);
      if (unchanged) {
        work_quantiser_[mb] = mb_quantiser_[mb];
      } else if (!intra) {
        // Predictor: median of left, above and above-right (the left alone on the top row).
        const Vector zero;
        const Vector left = mbx > 0 ? vectors_[mb - 1] : zero;
        if (mby == 0) {
          pred_mv = left;
        } else {
          const Vector above = vectors_[mb - mbw];
          const Vector right = mbx + 1 < mbw ? vectors_[mb - mbw + 1] : zero;
          pred_mv.x = Median(left.x, above.x, right.x);
          pred_mv.y = Median(left.y, above.y, right.y);
        }
        auto valid = [&](const Vector& v) {
          // f_code 1 reaches -32..31 half samples; past the edge by at most a macroblock.
          return v.x >= -2 * kSearchRange - 1 && v.x <= 2 * kSearchRange + 1 &&
                 v.y >= -2 * kSearchRange - 1 && v.y <= 2 * kSearchRange + 1;
        };
        auto cost_of = [&](const Vector& v) {
          uint8_t edge[17 * 17];
          int stride = 0;
          const uint8_t* p = ReferenceBlock(ref_y, mbx * 16 + (v.x >> 1), mby * 16 + (v.y >> 1), 16, 16, v.x & 1,
                                            v.y & 1, edge, &stride);
          return mpeg::HalfSampleSad16(sy, ls, p, stride, v.x & 1, v.y & 1) +
                 lambda * (MotionBits(v.x - pred_mv.x) + MotionBits(v.y - pred_mv.y));
        };
        int best_sad = mpeg::Sad16(sy, ls, ry, ls);
        int best = best_sad + lambda * (MotionBits(-pred_mv.x) + MotionBits(-pred_mv.y));
        // A still block (most of a screen) needs no search.
        if (best_sad > 2 * q * 16) {
          Vector candidates[5] = {pred_mv, mbx > 0 ? vectors_[mb - 1] : Vector(),
                                  mby > 0 ? vectors_[mb - mbw] : Vector(), previous_vectors_[mb],
                                  mby > 0 && mbx + 1 < mbw ? vectors_[mb - mbw + 1] : Vector()};
          for (Vector c : candidates) {
            c.x &= ~1;
            c.y &= ~1;
            if ((c.x == mv.x && c.y == mv.y) || !valid(c)) continue;
            const int cost = cost_of(c);
            if (cost < best) {
              best = cost;
              mv = c;
            }
          }
          // Small diamond steps of one sample from the best candidate.
          for (int step = 0; step < 2 * kSearchRange; ++step) {
            static const int kDiamond[4][2] = {{-2, 0}, {2, 0}, {0, -2}, {0, 2}};
            Vector next = mv;
            for (const auto& d : kDiamond) {
              const Vector c{mv.x + d[0], mv.y + d[1]};
              if (!valid(c)) continue;
              const int cost = cost_of(c);
              if (cost < best) {
                best = cost;
                next = c;
              }
            }
            if (next.x == mv.x && next.y == mv.y) break;
            mv = next;
          }
          // Half-sample refinement around it.
          const Vector centre = mv;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
              const Vector c{centre.x + dx, centre.y + dy};
              if ((!dx && !dy) || !valid(c)) continue;
              const int cost = cost_of(c);
              if (cost < best) {
                best = cost;
                mv = c;
              }
            }
          // A block that matches nothing well is coded on its own.
          if (mpeg::Deviation16(sy, ls) + kIntraBias < best) code_intra = true;
        }
      }

      if (code_intra) {
        // Six intra blocks with DC prediction from their neighbours.
        int dc_diff[6];
        for (int i = 0; i < 6; ++i) {
          int dir = 0;
          if (i < 4) {
            const int bx = 2 * mbx + (i & 1), by = 2 * mby + (i >> 1);
            QuantiseIntra(sy + (i >> 1) * 8 * ls + (i & 1) * 8, ls, quant, luma_scaler, &blocks[i]);
            dc_diff[i] = blocks[i].level[0] - dc_predict(luma_dc, gw, bx, by, luma_scaler, &dir);
            luma_dc[static_cast<size_t>(by) * gw + bx] = blocks[i].level[0] * luma_scaler;
          } else {
            std::vector<int>& grid = i == 4 ? cb_dc : cr_dc;
            QuantiseIntra(i == 4 ? scb : scr, cs, quant, chroma_scaler, &blocks[i]);
            dc_diff[i] = blocks[i].level[0] - dc_predict(grid, mbw, mbx, mby, chroma_scaler, &dir);
            grid[mb] = blocks[i].level[0] * chroma_scaler;
          }
        }
        int cbpy = 0, cbpc = 0;
        for (int i = 0; i < 4; ++i) cbpy |= blocks[i].coded ? 8 >> i : 0;
        cbpc = (blocks[4].coded ? 2 : 0) | (blocks[5].coded ? 1 : 0);
        if (intra) {
          Put(bits, IntraMcbpc(cbpc));
        } else {
          bits.Put(0, 1);  // coded
          Put(bits, InterMcbpc(true, cbpc));
        }
        bits.Put(0, 1);  // no AC prediction
        Put(bits, Cbpy(cbpy));
        for (int i = 0; i < 6; ++i) {
          WriteIntraDc(bits, dc_diff[i], i >= 4);
          if (blocks[i].coded) WriteCoefficients(bits, blocks[i], true, 1);
          const int scaler = i < 4 ? luma_scaler : chroma_scaler;
          Dequantise(blocks[i], true, q, scaler, rec);
          uint8_t* dst = i < 4 ? wy + (i >> 1) * 8 * ls + (i & 1) * 8 : i == 4 ? wcb : wcr;
          mpeg::Reconstruct8(nullptr, 0, rec, dst, i < 4 ? ls : cs);
        }
        ++result.intra_blocks;
        work_quantiser_[mb] = q;
        continue;
      }

      // Inter: prediction, residual, and a macroblock left out when nothing is to be sent.
      const int cx = ChromaVector(mv.x), cy = ChromaVector(mv.y);
      Predict(ref_y, mbx * 16 + (mv.x >> 1), mby * 16 + (mv.y >> 1), mv.x & 1, mv.y & 1, 16, 16, pred_y, 16);
      Predict(ref_cb, mbx * 8 + (cx >> 1), mby * 8 + (cy >> 1), cx & 1, cy & 1, 8, 8, pred_cb, 8);
      Predict(ref_cr, mbx * 8 + (cx >> 1), mby * 8 + (cy >> 1), cx & 1, cy & 1, 8, 8, pred_cr, 8);
      int cbp = 0;
      for (int i = 0; i < 6; ++i) {
        const uint8_t* s = i < 4 ? sy + (i >> 1) * 8 * ls + (i & 1) * 8 : i == 4 ? scb : scr;
        const int stride = i < 4 ? ls : cs;
        const uint8_t* p = i < 4 ? pred_y + (i >> 1) * 128 + (i & 1) * 8 : i == 4 ? pred_cb : pred_cr;
        mpeg::Residual8(s, stride, p, i < 4 ? 16 : 8, residual);
        QuantiseInter(residual, quant, &blocks[i]);
        if (blocks[i].coded && !unchanged) cbp |= 32 >> i;
      }
      // A changed block coded with nothing takes its prediction's quality.
      if (!unchanged) work_quantiser_[mb] = cbp ? q : std::max(mb_quantiser_[mb], q);
      const bool skip = cbp == 0 && mv.x == 0 && mv.y == 0;
      if (skip) {
        bits.Put(1, 1);  // not coded
        ++result.skipped;
      } else {
        bits.Put(0, 1);
        Put(bits, InterMcbpc(false, cbp & 3));
        Put(bits, Cbpy(15 - (cbp >> 2)));
        WriteMotionComponent(bits, mv.x - pred_mv.x);
        WriteMotionComponent(bits, mv.y - pred_mv.y);
        vectors_[mb] = mv;
      }
      for (int i = 0; i < 6; ++i) {
        uint8_t* dst = i < 4 ? wy + (i >> 1) * 8 * ls + (i & 1) * 8 : i == 4 ? wcb : wcr;
        const int stride = i < 4 ? ls : cs;
        const uint8_t* p = i < 4 ? pred_y + (i >> 1) * 128 + (i & 1) * 8 : i == 4 ? pred_cb : pred_cr;
        const int pstride = i < 4 ? 16 : 8;
        if (!skip && blocks[i].coded) {
          WriteCoefficients(bits, blocks[i], false, 0);
          Dequantise(blocks[i], false, q, 0, rec);
          mpeg::Reconstruct8(p, pstride, rec, dst, stride);
        } else {
          for (int r = 0; r < 8; ++r) std::memcpy(dst + r * stride, p + r * pstride, 8);
        }
      }
    }
  }
  Stuff(bits);
  return result;
}

}  // namespace mpeg4
