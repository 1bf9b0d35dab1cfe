#include "peers/codec/mpeg2_video.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "peers/codec/dct.h"

namespace mpeg {
namespace {

constexpr int kSequenceExtensionId = 1;
constexpr int kPictureCodingExtensionId = 8;
// Main profile (4) at high level (4): sizes up to 1920 x 1152.
constexpr int kProfileAndLevel = 0x44;
// 9,781,248 bits, the high level's limit, in units of 16,384 bits.
constexpr uint32_t kVbvBufferSize = 597;

struct Matrix {
  uint8_t w[64];
  Matrix() {
    std::memset(w, 16, sizeof w);
    w[0] = 8;
  }
};

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

const uint8_t* IntraMatrix() {
  static const Matrix matrix;
  return matrix.w;
}

void WriteSequenceAndGop(const SequenceInfo& info, int64_t frame_index, std::vector<uint8_t>* out) {
  BitWriter b(out);
  // bit_rate in units of 400 bit/s over 30 bits (18 in the header, 12 in the extension).
  uint32_t rate400 = info.bit_rate == 0 ? 0x3FFFFFFFu : (info.bit_rate + 399) / 400;
  rate400 = std::min<uint32_t>(std::max<uint32_t>(rate400, 1), 0x3FFFFFFFu);

  b.StartCode(kSequenceHeaderCode);
  b.Put(static_cast<uint32_t>(info.width) & 0xFFF, 12);
  b.Put(static_cast<uint32_t>(info.height) & 0xFFF, 12);
  b.Put(1, 4);  // aspect_ratio_information: square samples
  b.Put(static_cast<uint32_t>(info.rate.code), 4);
  b.Put(rate400 & 0x3FFFF, 18);
  b.Put(1, 1);  // marker
  b.Put(kVbvBufferSize & 0x3FF, 10);
  b.Put(0, 1);  // constrained_parameters_flag
  b.Put(1, 1);  // load_intra_quantiser_matrix, in zigzag order
  const uint8_t* zigzag = ZigzagScan();
  for (int i = 0; i < 64; ++i) b.Put(IntraMatrix()[zigzag[i]], 8);
  b.Put(0, 1);  // load_non_intra_quantiser_matrix

  b.StartCode(kExtensionCode);
  b.Put(kSequenceExtensionId, 4);
  b.Put(kProfileAndLevel, 8);
  b.Put(1, 1);  // progressive_sequence
  b.Put(1, 2);  // chroma_format 4:2:0
  b.Put((static_cast<uint32_t>(info.width) >> 12) & 3, 2);
  b.Put((static_cast<uint32_t>(info.height) >> 12) & 3, 2);
  b.Put((rate400 >> 18) & 0xFFF, 12);
  b.Put(1, 1);  // marker
  b.Put((kVbvBufferSize >> 10) & 0xFF, 8);
  b.Put(1, 1);  // low_delay: no B pictures
  b.Put(static_cast<uint32_t>(info.rate.ext_n), 2);
  b.Put(static_cast<uint32_t>(info.rate.ext_d), 5);

  // Time code: whole frames per second rounded up, so the picture count stays in range.
  const int64_t per_second =
      std::max<int64_t>(1, (static_cast<int64_t>(info.rate.num) + info.rate.den - 1) / info.rate.den);
  const int64_t index = std::max<int64_t>(0, frame_index);
  const int64_t seconds = index / per_second;
  b.StartCode(kGroupCode);
  b.Put(0, 1);  // drop_frame_flag
  b.Put(static_cast<uint32_t>((seconds / 3600) % 24), 5);
  b.Put(static_cast<uint32_t>((seconds / 60) % 60), 6);
  b.Put(1, 1);  // marker
  b.Put(static_cast<uint32_t>(seconds % 60), 6);
  b.Put(static_cast<uint32_t>(index % per_second) & 0x3F, 6);
  b.Put(1, 1);  // closed_gop
  b.Put(0, 1);  // broken_link
  b.AlignZero();
}

Quantiser::Quantiser(int scale_code) : q(Clamp(scale_code, 1, 31)) {
  const float* scale = DctScale();
  const uint8_t* w = IntraMatrix();
  // F'' = QF * W * (2q) / 16, so QF = F * 8 / (W * q). The largest level keeps F'' inside
  // -2048..2047, where decoders that skip the standard's saturation still agree.
  for (int k = 0; k < 64; ++k) {
    factor[k] = scale[k] * 8.0f / static_cast<float>(w[k] * q);
    max_level[k] = std::min(2047, 2047 * 8 / (w[k] * q));
  }
  // F(0,0) is 8 times the mean; the DC level at 8-bit precision is F(0,0) / 8.
  factor[0] = scale[0] / 8.0f;
  max_level[0] = 255;
}

void QuantiseIntraBlock(const uint8_t* src, int stride, const Quantiser& quantiser, BlockLevels* out) {
  // A flat block (most of a desktop) has only its DC.
  const uint8_t first = src[0];
  bool flat = true;
  for (int y = 0; y < 8 && flat; ++y) {
    const uint8_t* row = src + y * stride;
    for (int x = 0; x < 8; ++x)
      if (row[x] != first) {
        flat = false;
        break;
      }
  }
  if (flat) {
    std::memset(out->ac, 0, sizeof out->ac);
    out->dc = first;
    return;
  }
  float coef[64];
  FastForwardDct(src, stride, coef);
  out->dc = Clamp(static_cast<int>(coef[0] * quantiser.factor[0] + 0.5f), 0, 255);
  // Without branches, so the compiler can do several at once. Rounded a little towards zero:
  // fewer small levels, little loss.
  for (int k = 1; k < 64; ++k) {
    const float x = coef[k] * quantiser.factor[k];
    const int level = std::min(static_cast<int>(std::fabs(x) + 0.4f), quantiser.max_level[k]);
    out->ac[k] = static_cast<int16_t>(x < 0 ? -level : level);
  }
}

void ReconstructIntraBlock(const BlockLevels& levels, int q, uint8_t* dst, int stride) {
  const uint8_t* w = IntraMatrix();
  int f[64];
  f[0] = levels.dc * 8;
  int sum = f[0];
  for (int k = 1; k < 64; ++k) {
    f[k] = (2 * levels.ac[k] * w[k] * (2 * q)) / 32;  // truncates towards zero
    f[k] = Clamp(f[k], -2048, 2047);
    sum += f[k];
  }
  if ((sum & 1) == 0) f[63] += (f[63] & 1) ? -1 : 1;
  double in[64], out[64];
  for (int k = 0; k < 64; ++k) in[k] = f[k];
  ReferenceInverseDct(in, out);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      dst[y * stride + x] =
          static_cast<uint8_t>(Clamp(static_cast<int>(std::floor(out[y * 8 + x] + 0.5)), 0, 255));
}

IntraPictureWriter::IntraPictureWriter(std::vector<uint8_t>* out, int mb_width, int mb_height, int q)
    : bits_(out), mb_width_(mb_width), mb_height_(mb_height), q_(Clamp(q, 1, 31)) {
  bits_.StartCode(kPictureCode);
  bits_.Put(0, 10);      // temporal_reference: first picture of its GOP
  bits_.Put(1, 3);       // picture_coding_type I
  bits_.Put(0xFFFF, 16); // vbv_delay: variable rate
  bits_.Put(0, 1);       // extra_bit_picture

  bits_.StartCode(kExtensionCode);
  bits_.Put(kPictureCodingExtensionId, 4);
  bits_.Put(0xFFFF, 16);  // f_code[0..1][0..1]: unused in I pictures
  bits_.Put(0, 2);        // intra_dc_precision: 8 bits
  bits_.Put(3, 2);        // picture_structure: frame
  bits_.Put(0, 1);        // top_field_first
  bits_.Put(1, 1);        // frame_pred_frame_dct
  bits_.Put(0, 1);        // concealment_motion_vectors
  bits_.Put(0, 1);        // q_scale_type: linear
  bits_.Put(0, 1);        // intra_vlc_format: table B-14
  bits_.Put(0, 1);        // alternate_scan: zigzag
  bits_.Put(0, 1);        // repeat_first_field
  bits_.Put(1, 1);        // chroma_420_type (= progressive_frame)
  bits_.Put(1, 1);        // progressive_frame
  bits_.Put(0, 1);        // composite_display_flag
}

void IntraPictureWriter::Macroblock(const BlockLevels blocks[6]) {
  if (count_ >= mb_width_ * mb_height_) return;
  if (count_ % mb_width_ == 0) {
    // A slice per row; DC predictors restart at 128 (8-bit precision).
    bits_.StartCode(static_cast<uint8_t>(1 + count_ / mb_width_));
    bits_.Put(static_cast<uint32_t>(q_), 5);  // quantiser_scale_code
    bits_.Put(0, 1);                          // extra_bit_slice
    dc_pred_[0] = dc_pred_[1] = dc_pred_[2] = 128;
  }
  bits_.Put(1, 1);  // macroblock_address_increment 1
  bits_.Put(1, 1);  // macroblock_type: intra
  for (int i = 0; i < 4; ++i) Block(blocks[i], false, &dc_pred_[0]);
  Block(blocks[4], true, &dc_pred_[1]);
  Block(blocks[5], true, &dc_pred_[2]);
  ++count_;
}

void IntraPictureWriter::Block(const BlockLevels& b, bool chroma, int* predictor) {
  const int diff = b.dc - *predictor;
  *predictor = b.dc;
  int size = 0;
  for (int m = diff < 0 ? -diff : diff; m; m >>= 1) ++size;
  const VlcCode dc_code = DcSizeCode(chroma, size);
  bits_.Put(dc_code.bits, dc_code.length);
  if (size > 0) bits_.Put(static_cast<uint32_t>(diff > 0 ? diff : diff + (1 << size) - 1), size);

  // Stop at the last coefficient: most blocks of screen content have few.
  int left = 0;
  for (int k = 1; k < 64; ++k) left += b.ac[k] != 0;
  const uint8_t* zigzag = ZigzagScan();
  int run = 0;
  for (int i = 1; i < 64 && left > 0; ++i) {
    const int level = b.ac[zigzag[i]];
    if (level == 0) {
      ++run;
      continue;
    }
    --left;
    const int magnitude = level < 0 ? -level : level;
    const VlcCode code = AcCode(run, magnitude);
    if (code.length > 0) {
      bits_.Put((code.bits << 1) | (level < 0 ? 1u : 0u), code.length + 1);
    } else {
      bits_.Put(kEscape.bits, kEscape.length);
      bits_.Put(static_cast<uint32_t>(run), 6);
      bits_.Put(static_cast<uint32_t>(level) & 0xFFF, 12);  // two's complement
    }
    run = 0;
  }
  bits_.Put(kEndOfBlock.bits, kEndOfBlock.length);
}

void IntraPictureWriter::Finish() { bits_.AlignZero(); }

size_t WriteIntraPicture(const YuvPicture& p, int q, std::vector<uint8_t>* out) {
  const size_t before = out->size();
  IntraPictureWriter writer(out, p.mb_width, p.mb_height, q);
  const Quantiser quantiser(q);
  BlockLevels blocks[6];
  for (int my = 0; my < p.mb_height; ++my)
    for (int mx = 0; mx < p.mb_width; ++mx) {
      const uint8_t* y = &p.y[static_cast<size_t>(my) * 16 * p.luma_stride + mx * 16];
      QuantiseIntraBlock(y, p.luma_stride, quantiser, &blocks[0]);
      QuantiseIntraBlock(y + 8, p.luma_stride, quantiser, &blocks[1]);
      QuantiseIntraBlock(y + 8 * p.luma_stride, p.luma_stride, quantiser, &blocks[2]);
      QuantiseIntraBlock(y + 8 * p.luma_stride + 8, p.luma_stride, quantiser, &blocks[3]);
      const size_t c = static_cast<size_t>(my) * 8 * p.chroma_stride + mx * 8;
      QuantiseIntraBlock(&p.cb[c], p.chroma_stride, quantiser, &blocks[4]);
      QuantiseIntraBlock(&p.cr[c], p.chroma_stride, quantiser, &blocks[5]);
      writer.Macroblock(blocks);
    }
  writer.Finish();
  return out->size() - before;
}

size_t MaxCodedFrameSize(int width, int height) {
  const size_t mbs = static_cast<size_t>((width + 15) / 16) * static_cast<size_t>((height + 15) / 16);
  // A block: DC (9 + 8 bits), 63 escapes of 24 bits, end of block: 1531 bits; six a
  // macroblock plus its two header bits: under 1150 bytes. Slices and headers: small.
  return mbs * 1150 + static_cast<size_t>((height + 15) / 16) * 8 + 512;
}

}  // namespace mpeg
