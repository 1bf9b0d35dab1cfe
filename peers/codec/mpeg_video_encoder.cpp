#include "peers/codec/mpeg_video_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "peers/codec/bit_writer.h"
#include "peers/codec/block_ops.h"
#include "peers/codec/dct.h"
#include "peers/codec/mpeg2_video.h"
#include "peers/codec/rate_control.h"

namespace mpeg {
namespace {

// Main profile at high level (MPEG-2).
constexpr int kProfileAndLevel = 0x44;
constexpr uint32_t kVbvBufferSize2 = 597;  // 16,384-bit units, the high level's limit
constexpr uint32_t kVbvBufferSize1 = 1023;
// Forward vectors of up to +-64 samples: f_code 4 (r_size 3).
constexpr int kFCode = 4;
constexpr int kRSize = kFCode - 1;
constexpr int kVectorLimit = 16 << kRSize;  // half samples: -limit .. limit - 1

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A block of size n x n predicted from ref at half-sample position (hx, hy) relative to its
// top-left sample (x, y).
void PredictBlock(const uint8_t* ref, int stride, int x, int y, int hx, int hy, int n, uint8_t* out) {
  const uint8_t* p = ref + static_cast<ptrdiff_t>(y + (hy >> 1)) * stride + x + (hx >> 1);
  HalfSamplePredict(p, stride, hx & 1, hy & 1, n, n, out, n);
}

// Whether a 16 x 16 block at half-sample vector v from macroblock (mx, my) lies inside the
// reference (its chroma then does too).
bool VectorFits(int mx, int my, int vx, int vy, int w, int h) {
  if (vx < -kVectorLimit || vx >= kVectorLimit || vy < -kVectorLimit || vy >= kVectorLimit) return false;
  const int px = mx * 32 + vx, py = my * 32 + vy;
  if (px < 0 || py < 0) return false;
  return (px >> 1) + 16 + (px & 1) <= w && (py >> 1) + 16 + (py & 1) <= h;
}

// ----------------------------------------------------------------------- quantisation

struct Levels {
  int16_t v[64];  // raster order; v[0] of an intra block is the DC level (8-bit precision)
  bool any;       // a non-zero AC level (intra) or any level (non-intra)
};

// W * q of each position, for quantiser_scale_code 1 to 31.
const float* IntraDivisors(int q) {
  static const struct Table {
    float d[32][64];
    Table() {
      for (int s = 0; s < 32; ++s)
        for (int k = 0; k < 64; ++k) d[s][k] = static_cast<float>(IntraMatrix()[k] * s);
    }
  } table;
  return table.d[q];
}

void QuantiseIntra(const uint8_t* src, int stride, int q, bool mpeg1, Levels* out) {
  float coef[64];
  FastForwardDct(src, stride, coef);
  const float* scale = DctScale();
  // F'' = 2 * QF * W * q / 16.
  out->any = QuantiseLevels(coef, scale, 8.0f, IntraDivisors(q), 0.4f, mpeg1 ? 255 : 2047, out->v);
  out->v[0] = static_cast<int16_t>(Clamp(static_cast<int>(coef[0] * scale[0] / 8.0f + 0.5f), 0, 255));
}

void QuantiseInter(const int16_t* residual, int q, bool mpeg1, Levels* out) {
  float coef[64];
  FastForwardDct(residual, coef);
  // F'' = (2 QF + sign) * q with the flat non-intra matrix: a dead zone below 2q.
  const float factor = 1.0f / (2.0f * static_cast<float>(q));
  out->any = QuantiseLevels(coef, DctScale(), factor, nullptr, 0.0f, mpeg1 ? 255 : 2047, out->v) || out->v[0] != 0;
}

// The coefficients a decoder reconstructs from levels (saturation and mismatch control of the
// standard in use).
void Dequantise(const Levels& l, bool intra, int q, bool mpeg1, int f[64]) {
  const uint8_t* w = IntraMatrix();
  std::memset(f, 0, 64 * sizeof f[0]);
  int sum = 0;
  for (uint64_t left = NonZeroMask(l.v); left; left &= left - 1) {
    const int k = LowestBit(left);
    const int level = l.v[k];
    int x;
    if (intra && k == 0) {
      x = level * 8;
    } else if (intra) {
      x = mpeg1 ? (2 * level * q * w[k]) / 16 : (2 * level * w[k] * 2 * q) / 32;
    } else {
      const int s = level > 0 ? 1 : -1;
      x = mpeg1 ? ((2 * level + s) * q * 16) / 16 : ((2 * level + s) * 16 * 2 * q) / 32;
    }
    if (mpeg1 && x != 0 && !(intra && k == 0) && (x & 1) == 0) x -= x > 0 ? 1 : -1;
    x = Clamp(x, -2048, 2047);
    f[k] = x;
    sum += x;
  }
  if (!mpeg1 && (sum & 1) == 0) f[63] += (f[63] & 1) ? -1 : 1;
}

// ------------------------------------------------------------------------ bit writing

class PictureBits {
 public:
  PictureBits(std::vector<uint8_t>* out, bool mpeg1) : b_(out), mpeg1_(mpeg1) {}
  BitWriter& Bits() { return b_; }

  void Slice(int row, int q) {
    b_.StartCode(static_cast<uint8_t>(row + 1));
    b_.Put(static_cast<uint32_t>(q), 5);
    b_.Put(0, 1);  // extra_bit_slice
    ResetDc();
    pmv_x_ = pmv_y_ = 0;
  }
  void ResetDc() { dc_[0] = dc_[1] = dc_[2] = 128; }
  void ResetVectors() { pmv_x_ = pmv_y_ = 0; }

  void AddressIncrement(int n) {
    while (n > 33) {
      b_.Put(kAddressEscape.bits, kAddressEscape.length);
      n -= 33;
    }
    const VlcCode c = AddressIncrementCode(n);
    b_.Put(c.bits, c.length);
  }

  void Vector(int vx, int vy) {
    VectorComponent(vx - pmv_x_);
    VectorComponent(vy - pmv_y_);
    pmv_x_ = vx;
    pmv_y_ = vy;
  }

  void CodedBlockPattern(int cbp) {
    const VlcCode c = CodedBlockPatternCode(cbp);
    b_.Put(c.bits, c.length);
  }

  void IntraBlock(const Levels& l, int component) {
    int* pred = &dc_[component];
    const int diff = l.v[0] - *pred;
    *pred = l.v[0];
    int size = 0;
    for (int m = diff < 0 ? -diff : diff; m; m >>= 1) ++size;
    const VlcCode dc = DcSizeCode(component > 0, size);
    b_.Put(dc.bits, dc.length);
    if (size > 0) b_.Put(static_cast<uint32_t>(diff > 0 ? diff : diff + (1 << size) - 1), size);
    Coefficients(l, 1);
  }

  void InterBlock(const Levels& l) { Coefficients(l, 0); }

 private:
  void VectorComponent(int delta) {
    const int f = 1 << kRSize;
    if (delta < -16 * f) delta += 32 * f;
    if (delta > 16 * f - 1) delta -= 32 * f;
    if (delta == 0) {
      const VlcCode c = MotionCode(0);
      b_.Put(c.bits, c.length);
      return;
    }
    const int magnitude = (delta < 0 ? -delta : delta) - 1;
    const int code = (magnitude >> kRSize) + 1;
    const VlcCode c = MotionCode(code);
    b_.Put((c.bits << 1) | (delta < 0 ? 1u : 0u), c.length + 1);
    b_.Put(static_cast<uint32_t>(magnitude & (f - 1)), kRSize);
  }

  void Coefficients(const Levels& l, int first) {
    const uint8_t* zigzag = ZigzagScan();
    bool first_code = first == 0;  // a non-intra block's first coefficient has a short code for 1
    int previous = first - 1;
    for (uint64_t left = ScanOrderMask(l.v) >> first << first; left; left &= left - 1) {
      const int i = LowestBit(left);
      const int run = i - previous - 1;
      previous = i;
      const int level = l.v[zigzag[i]];
      const int magnitude = level < 0 ? -level : level;
      if (first_code && run == 0 && magnitude == 1) {
        b_.Put(level < 0 ? 3u : 2u, 2);  // "1s"
      } else {
        const VlcCode code = AcCode(run, magnitude);
        if (code.length > 0) {
          b_.Put((code.bits << 1) | (level < 0 ? 1u : 0u), code.length + 1);
        } else {
          b_.Put(kEscape.bits, kEscape.length);
          b_.Put(static_cast<uint32_t>(run), 6);
          if (!mpeg1_) {
            b_.Put(static_cast<uint32_t>(level) & 0xFFF, 12);
          } else if (magnitude < 128) {
            b_.Put(static_cast<uint32_t>(level) & 0xFF, 8);
          } else {
            b_.Put(level > 0 ? 0x00 : 0x80, 8);
            b_.Put(static_cast<uint32_t>(level) & 0xFF, 8);
          }
        }
      }
      first_code = false;
    }
    b_.Put(kEndOfBlock.bits, kEndOfBlock.length);
  }

  BitWriter b_;
  bool mpeg1_;
  int dc_[3] = {128, 128, 128};
  int pmv_x_ = 0, pmv_y_ = 0;
};

// Where block i (0..3 luma, 4 Cb, 5 Cr) of a macroblock lies in a picture.
struct BlockPlace {
  uint8_t* data;
  int stride;
};
BlockPlace Place(YuvPicture& p, int mx, int my, int i) {
  if (i < 4) {
    const int x = mx * 16 + (i & 1) * 8, y = my * 16 + (i >> 1) * 8;
    return {&p.y[static_cast<size_t>(y) * p.luma_stride + x], p.luma_stride};
  }
  std::vector<uint8_t>& plane = i == 4 ? p.cb : p.cr;
  return {&plane[static_cast<size_t>(my) * 8 * p.chroma_stride + mx * 8], p.chroma_stride};
}
const uint8_t* SourceBlock(const YuvPicture& p, int mx, int my, int i, int* stride) {
  const BlockPlace place = Place(const_cast<YuvPicture&>(p), mx, my, i);
  *stride = place.stride;
  return place.data;
}

}  // namespace

// ----------------------------------------------------------------------------- rates

Mpeg1Rate ChooseMpeg1Rate(int64_t frame_time_100ns) {
  static const uint32_t num[9] = {0, 24000, 24, 25, 30000, 30, 50, 60000, 60};
  static const uint32_t den[9] = {0, 1001, 1, 1, 1001, 1, 1, 1001, 1};
  Mpeg1Rate best;
  best.code.code = 5;
  best.code.num = 30;
  best.code.den = 1;
  if (frame_time_100ns <= 0) return best;
  const double wanted = 1e7 / static_cast<double>(frame_time_100ns);
  for (int repeat = 1; repeat <= 12; ++repeat) {
    int found = 0;
    double found_error = 1e300;
    for (int code = 1; code <= 8; ++code) {
      const double rate = static_cast<double>(num[code]) / den[code];
      const double error = std::fabs(rate - wanted * repeat);
      if (error <= 0.002 * rate && error < found_error) {
        found = code;
        found_error = error;
      }
    }
    if (found) {
      best.code.code = found;
      best.code.num = num[found];
      best.code.den = den[found];
      best.repeat = repeat;
      return best;
    }
  }
  // No multiple fits: the nearest rate, pictures as they come.
  double best_error = 1e300;
  for (int code = 1; code <= 8; ++code) {
    const double error = std::fabs(static_cast<double>(num[code]) / den[code] - wanted);
    if (error < best_error) {
      best_error = error;
      best.code.code = code;
      best.code.num = num[code];
      best.code.den = den[code];
    }
  }
  return best;
}

// --------------------------------------------------------------------------- encoder

bool VideoEncoder::Configure(const VideoEncoderConfig& config) {
  config_ = config;
  config_.gop = std::max(1, config.gop);
  if (!reference_.Allocate(config.width, config.height) || !current_.Allocate(config.width, config.height))
    return false;
  mb_width_ = reference_.mb_width;
  mb_height_ = reference_.mb_height;
  vectors_.assign(static_cast<size_t>(mb_width_) * mb_height_, Mv());
  previous_vectors_ = vectors_;
  pictures_ = 0;
  gop_position_ = 0;
  have_reference_ = false;
  previous_source_ = reference_;
  have_previous_source_ = false;
  mb_quantiser_.assign(static_cast<size_t>(mb_width_) * mb_height_, 31);
  const double fps = static_cast<double>(config.rate.num) / config.rate.den;
  const double buffer_bits = (config.mpeg1 ? kVbvBufferSize1 : kVbvBufferSize2) * 16384.0;
  // MPEG-1 levels stop at 255: at quantiser 1 a sharp edge's coefficients (up to about 925 in an
  // intra block) clip, which costs far more than the finer step gains; 2 keeps every intra one.
  rate_.Reset(config.bit_rate, fps, config.width * config.height, config_.gop, config.mpeg1 ? 2 : 1, 31, buffer_bits,
              true);
  last_q_ = 0;
  return true;
}

size_t VideoEncoder::MaxPictureBytes() const {
  return MaxCodedFrameSize(config_.width, config_.height) + 1024;
}

void VideoEncoder::WriteHeaders(bool key, int temporal_reference, std::vector<uint8_t>* out) const {
  BitWriter b(out);
  const bool mpeg1 = config_.mpeg1;
  if (key) {
    uint32_t rate400 = config_.bit_rate == 0 ? 0x3FFFFu : (config_.bit_rate + 399) / 400;
    rate400 = std::min<uint32_t>(std::max<uint32_t>(rate400, 1), mpeg1 ? 0x3FFFEu : 0x3FFFFFFFu);
    const uint32_t vbv = mpeg1 ? kVbvBufferSize1 : kVbvBufferSize2;
    b.StartCode(kSequenceHeaderCode);
    b.Put(static_cast<uint32_t>(config_.width) & 0xFFF, 12);
    b.Put(static_cast<uint32_t>(config_.height) & 0xFFF, 12);
    b.Put(1, 4);  // square samples
    b.Put(static_cast<uint32_t>(config_.rate.code), 4);
    b.Put(rate400 & 0x3FFFF, 18);
    b.Put(1, 1);
    b.Put(vbv & 0x3FF, 10);
    b.Put(0, 1);  // constrained_parameters_flag
    b.Put(1, 1);  // load_intra_quantiser_matrix
    const uint8_t* zigzag = ZigzagScan();
    for (int i = 0; i < 64; ++i) b.Put(IntraMatrix()[zigzag[i]], 8);
    b.Put(0, 1);  // default non-intra matrix
    if (!mpeg1) {
      b.StartCode(kExtensionCode);
      b.Put(1, 4);  // sequence extension
      b.Put(kProfileAndLevel, 8);
      b.Put(1, 1);  // progressive_sequence
      b.Put(1, 2);  // 4:2:0
      b.Put((static_cast<uint32_t>(config_.width) >> 12) & 3, 2);
      b.Put((static_cast<uint32_t>(config_.height) >> 12) & 3, 2);
      b.Put((rate400 >> 18) & 0xFFF, 12);
      b.Put(1, 1);
      b.Put((vbv >> 10) & 0xFF, 8);
      b.Put(1, 1);  // low_delay: no B pictures
      b.Put(static_cast<uint32_t>(config_.rate.ext_n), 2);
      b.Put(static_cast<uint32_t>(config_.rate.ext_d), 5);
    }
    // Time code of the picture, whole pictures per second rounded up.
    const int64_t per_second = std::max<int64_t>(
        1, (static_cast<int64_t>(config_.rate.num) + config_.rate.den - 1) / config_.rate.den);
    const int64_t seconds = pictures_ / per_second;
    b.StartCode(kGroupCode);
    b.Put(0, 1);
    b.Put(static_cast<uint32_t>((seconds / 3600) % 24), 5);
    b.Put(static_cast<uint32_t>((seconds / 60) % 60), 6);
    b.Put(1, 1);
    b.Put(static_cast<uint32_t>(seconds % 60), 6);
    b.Put(static_cast<uint32_t>(pictures_ % per_second) & 0x3F, 6);
    b.Put(1, 1);  // closed_gop
    b.Put(0, 1);  // broken_link
  }
  b.StartCode(kPictureCode);
  b.Put(static_cast<uint32_t>(temporal_reference) & 0x3FF, 10);
  b.Put(key ? 1 : 2, 3);
  b.Put(0xFFFF, 16);  // vbv_delay: variable rate
  if (!key) {
    b.Put(0, 1);                                    // full_pel_forward_vector
    b.Put(mpeg1 ? static_cast<uint32_t>(kFCode) : 7u, 3);  // forward_f_code (MPEG-2: in the extension)
  }
  b.Put(0, 1);  // extra_bit_picture
  if (!mpeg1) {
    b.StartCode(kExtensionCode);
    b.Put(8, 4);  // picture coding extension
    const uint32_t f = key ? 15u : static_cast<uint32_t>(kFCode);
    b.Put(f, 4);
    b.Put(f, 4);
    b.Put(15, 4);
    b.Put(15, 4);
    b.Put(0, 2);  // intra_dc_precision: 8 bits
    b.Put(3, 2);  // frame picture
    b.Put(0, 1);  // top_field_first
    b.Put(1, 1);  // frame_pred_frame_dct
    b.Put(0, 1);  // concealment_motion_vectors
    b.Put(0, 1);  // q_scale_type: linear
    b.Put(0, 1);  // intra_vlc_format
    b.Put(0, 1);  // alternate_scan
    b.Put(0, 1);  // repeat_first_field
    b.Put(1, 1);  // chroma_420_type
    b.Put(1, 1);  // progressive_frame
    b.Put(0, 1);  // composite_display_flag
  }
  b.AlignZero();
}

size_t VideoEncoder::CodePicture(const YuvPicture* source, bool key, double quantiser,
                                 std::vector<uint8_t>* out, PictureStats* stats) {
  const size_t before = out->size();
  WriteHeaders(key, gop_position_, out);
  const bool mpeg1 = config_.mpeg1;
  PictureBits bits(out, mpeg1);
  *stats = PictureStats();
  stats->key = key;
  stats->q = static_cast<int>(std::lround(quantiser));
  // A fractional quantiser: each slice takes the whole one below or above it so that the
  // rows together come out at the fraction.
  double carried = 0;
  const int w = reference_.luma_stride, h = mb_height_ * 16;
  const int cw = reference_.chroma_stride;
  std::swap(vectors_, previous_vectors_);

  Levels levels[6];
  int coef[64], samples[64];
  uint8_t pred_y[256], pred_cb[64], pred_cr[64];
  int16_t residual[64];

  for (int my = 0; my < mb_height_; ++my) {
    const int q = Clamp(static_cast<int>(std::floor(quantiser + carried + 0.5)), 1, 31);
    carried += quantiser - q;
    bits.Slice(my, q);
    int pending_skips = 0;
    bool after_non_intra = false;
    for (int mx = 0; mx < mb_width_; ++mx) {
      Mv& mv = vectors_[static_cast<size_t>(my) * mb_width_ + mx];
      mv = Mv();
      const bool edge = mx == 0 || mx == mb_width_ - 1;  // a slice's first and last are coded
      int src_stride = 0;
      const uint8_t* src_y = source ? SourceBlock(*source, mx, my, 0, &src_stride) : nullptr;
      const uint8_t* ref_y = &reference_.y[static_cast<size_t>(my) * 16 * w + mx * 16];

      // ---- decide the macroblock's kind
      bool intra = key;
      bool skip_candidate = false;
      if (!key) {
        if (!source) {
          skip_candidate = true;
        } else {
          const int sad0 = Sad16(src_y, src_stride, ref_y, w);
          // Unchanged since the last picture, and coded then about as finely as now: the
          // reference stands (a still screen costs nothing however coarse the rate is).
          const size_t mb = static_cast<size_t>(my) * mb_width_ + mx;
          const bool unchanged = have_previous_source_ && mb_quantiser_[mb] <= q + q / 2 + 1 &&
                                 SameMacroblock(*source, previous_source_, mx, my);
          if (sad0 == 0 || unchanged) {
            int cs = 0;
            const uint8_t* s4 = SourceBlock(*source, mx, my, 4, &cs);
            const uint8_t* s5 = SourceBlock(*source, mx, my, 5, &cs);
            const size_t c = static_cast<size_t>(my) * 8 * cw + mx * 8;
            skip_candidate = unchanged || (Sad8(s4, cs, &reference_.cb[c], cw) == 0 &&
                                           Sad8(s5, cs, &reference_.cr[c], cw) == 0);
          }
          if (!skip_candidate) {
            // Candidates: no motion, the left and upper neighbours', this place's last vector.
            Mv cands[5];
            int n = 0;
            cands[n++] = Mv();
            if (mx > 0) cands[n++] = vectors_[static_cast<size_t>(my) * mb_width_ + mx - 1];
            if (my > 0) cands[n++] = vectors_[static_cast<size_t>(my - 1) * mb_width_ + mx];
            if (my > 0 && mx + 1 < mb_width_) cands[n++] = vectors_[static_cast<size_t>(my - 1) * mb_width_ + mx + 1];
            cands[n++] = previous_vectors_[static_cast<size_t>(my) * mb_width_ + mx];
            // Full-sample search first: candidates rounded to whole samples.
            int best_x = 0, best_y = 0, best = sad0;
            auto try_full = [&](int fx, int fy) {
              if (!VectorFits(mx, my, fx * 2, fy * 2, w, h)) return false;
              const int s = Sad16(src_y, src_stride, ref_y + fy * w + fx, w) + 2 * (std::abs(fx) + std::abs(fy));
              if (s < best) {
                best = s;
                best_x = fx;
                best_y = fy;
                return true;
              }
              return false;
            };
            for (int i = 1; i < n; ++i) try_full(cands[i].x >> 1, cands[i].y >> 1);
            // Diamond steps of 4, 2 and 1 samples around the best.
            for (int step = 4; step >= 1; step >>= 1) {
              for (int iter = 0; iter < 8; ++iter) {
                const int cx = best_x, cy = best_y;
                bool moved = false;
                moved |= try_full(cx + step, cy);
                moved |= try_full(cx - step, cy);
                moved |= try_full(cx, cy + step);
                moved |= try_full(cx, cy - step);
                if (!moved) break;
              }
            }
            // Half-sample refinement.
            Mv best_mv;
            best_mv.x = best_x * 2;
            best_mv.y = best_y * 2;
            int best_half = best;
            if (best > 0) {
              for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                  if (!dx && !dy) continue;
                  const int vx = best_x * 2 + dx, vy = best_y * 2 + dy;
                  if (!VectorFits(mx, my, vx, vy, w, h)) continue;
                  const uint8_t* p = ref_y + static_cast<ptrdiff_t>(vy >> 1) * w + (vx >> 1);
                  const int s = HalfSampleSad16(src_y, src_stride, p, w, vx & 1, vy & 1) + std::abs(vx) + std::abs(vy);
                  if (s < best_half) {
                    best_half = s;
                    best_mv.x = vx;
                    best_mv.y = vy;
                  }
                }
            }
            mv = best_mv;
            // Intra when predicting does clearly worse than the block's own variation.
            // A flat block that changed (a background fading) is cheaper and exact as an
            // intra block: its DC alone, where a residual of ones would leave drift.
            if (best_half > 64) {
              const int activity = Deviation16(src_y, src_stride);
              if (activity + 64 < best_half) intra = true;
            }
          }
        }
      }

      if (intra) {
        if (!key) mv = Mv();
        if (after_non_intra) bits.ResetDc();
        for (int i = 0; i < 6; ++i) {
          int s = 0;
          const uint8_t* src = SourceBlock(*source, mx, my, i, &s);
          QuantiseIntra(src, s, q, mpeg1, &levels[i]);
        }
        bits.AddressIncrement(pending_skips + 1);
        pending_skips = 0;
        if (key) {
          bits.Bits().Put(1, 1);  // intra
        } else {
          bits.Bits().Put(3, 5);  // "0001 1": intra
          bits.ResetVectors();
        }
        for (int i = 0; i < 6; ++i) bits.IntraBlock(levels[i], i < 4 ? 0 : i - 3);
        for (int i = 0; i < 6; ++i) {
          Dequantise(levels[i], true, q, mpeg1, coef);
          InverseDct(coef, samples);
          const BlockPlace dst = Place(current_, mx, my, i);
          Reconstruct8(nullptr, 0, samples, dst.data, dst.stride);
        }
        after_non_intra = false;
        mb_quantiser_[static_cast<size_t>(my) * mb_width_ + mx] = q;
        ++stats->intra;
        continue;
      }

      // ---- predicted: form the prediction, code the residual
      const int cvx = mv.x / 2, cvy = mv.y / 2;  // chroma vector, towards zero
      PredictBlock(reference_.y.data(), w, mx * 16, my * 16, mv.x, mv.y, 16, pred_y);
      PredictBlock(reference_.cb.data(), cw, mx * 8, my * 8, cvx, cvy, 8, pred_cb);
      PredictBlock(reference_.cr.data(), cw, mx * 8, my * 8, cvx, cvy, 8, pred_cr);
      int cbp = 0;
      if (!skip_candidate) {
        for (int i = 0; i < 6; ++i) {
          int s = 0;
          const uint8_t* src = SourceBlock(*source, mx, my, i, &s);
          const uint8_t* pred = i < 4 ? pred_y + (i >> 1) * 8 * 16 + (i & 1) * 8 : (i == 4 ? pred_cb : pred_cr);
          Residual8(src, s, pred, i < 4 ? 16 : 8, residual);
          QuantiseInter(residual, q, mpeg1, &levels[i]);
          if (levels[i].any) cbp |= 1 << (5 - i);
        }
      }
      const bool zero = mv.x == 0 && mv.y == 0;
      if (cbp == 0 && zero && !edge) {
        ++pending_skips;  // skipped: zero vector, nothing coded
        bits.ResetVectors();
        ++stats->skipped;
      } else {
        bits.AddressIncrement(pending_skips + 1);
        pending_skips = 0;
        if (cbp == 0) {
          bits.Bits().Put(1, 3);  // "001": motion, not coded
          bits.Vector(mv.x, mv.y);
        } else if (zero) {
          bits.Bits().Put(1, 2);  // "01": coded, no motion
          bits.ResetVectors();
          bits.CodedBlockPattern(cbp);
        } else {
          bits.Bits().Put(1, 1);  // "1": motion and coded
          bits.Vector(mv.x, mv.y);
          bits.CodedBlockPattern(cbp);
        }
        for (int i = 0; i < 6; ++i)
          if (cbp & (1 << (5 - i))) bits.InterBlock(levels[i]);
        ++stats->inter;
      }
      if (!skip_candidate) {
        int& mq = mb_quantiser_[static_cast<size_t>(my) * mb_width_ + mx];
        // A changed block coded with nothing takes its prediction's quality.
        mq = cbp ? q : std::max(mq, q);
      }
      after_non_intra = true;
      // Reconstruction: the prediction plus the decoded residual.
      for (int i = 0; i < 6; ++i) {
        const uint8_t* pred = i < 4 ? pred_y + (i >> 1) * 8 * 16 + (i & 1) * 8 : (i == 4 ? pred_cb : pred_cr);
        const int ps = i < 4 ? 16 : 8;
        const BlockPlace dst = Place(current_, mx, my, i);
        if (cbp & (1 << (5 - i))) {
          Dequantise(levels[i], false, q, mpeg1, coef);
          InverseDct(coef, samples);
          Reconstruct8(pred, ps, samples, dst.data, dst.stride);
        } else {
          for (int y = 0; y < 8; ++y) std::memcpy(dst.data + y * dst.stride, pred + y * ps, 8);
        }
      }
    }
  }
  bits.Bits().AlignZero();
  return out->size() - before;
}

double VideoEncoder::ChooseQuantiser(bool key) const {
  return config_.bit_rate > 0 ? rate_.Quantiser(key) : 4;
}

PictureStats VideoEncoder::Encode(const YuvPicture& source, bool force_key, std::vector<uint8_t>* out) {
  const PictureStats stats = CodeNext(source, force_key, out);
  previous_source_.y = source.y;
  previous_source_.cb = source.cb;
  previous_source_.cr = source.cr;
  return stats;
}

PictureStats VideoEncoder::EncodeTaking(YuvPicture* source, bool force_key, std::vector<uint8_t>* out) {
  const PictureStats stats = CodeNext(*source, force_key, out);
  previous_source_.y.swap(source->y);
  previous_source_.cb.swap(source->cb);
  previous_source_.cr.swap(source->cr);
  return stats;
}

PictureStats VideoEncoder::CodeNext(const YuvPicture& source, bool force_key, std::vector<uint8_t>* out) {
  const bool key = !have_reference_ || force_key || gop_position_ >= config_.gop;
  if (key) gop_position_ = 0;
  double q = ChooseQuantiser(key);
  const size_t start = out->size();
  const std::vector<int> quantisers = mb_quantiser_;
  PictureStats stats;
  size_t bytes = CodePicture(&source, key, q, out, &stats);
  // A picture far off its share is coded once more with a corrected quantiser (a new scene in
  // a P picture; a key picture, which the whole group builds on, up to twice).
  for (int attempt = 0; config_.bit_rate > 0 && attempt < (key ? 2 : 1); ++attempt) {
    const double retry = rate_.Retry(key, q, bytes * 8);
    if (retry <= 0) break;
    out->resize(start);
    mb_quantiser_ = quantisers;
    std::swap(vectors_, previous_vectors_);  // CodePicture swaps them again
    q = retry;
    bytes = CodePicture(&source, key, q, out, &stats);
  }
  size_t stuffing = 0;
  if (config_.bit_rate > 0) {
    // Zero bytes before the next start code: what a constant rate pads with.
    stuffing = static_cast<size_t>(rate_.Stuffing(q, bytes * 8) / 8);
    out->resize(out->size() + stuffing, 0);
    rate_.Update(key, q, bytes * 8, stuffing * 8);
  }
  last_q_ = q;
  stats.bytes = bytes + stuffing;
  have_previous_source_ = true;
  reference_.y.swap(current_.y);
  reference_.cb.swap(current_.cb);
  reference_.cr.swap(current_.cr);
  have_reference_ = true;
  ++pictures_;
  ++gop_position_;
  return stats;
}

PictureStats VideoEncoder::Repeat(std::vector<uint8_t>* out) {
  PictureStats stats;
  if (!have_reference_) return stats;
  if (gop_position_ >= config_.gop) {
    // A group starts: the reference coded as a key picture.
    YuvPicture copy = reference_;
    return Encode(copy, true, out);
  }
  stats.bytes = CodePicture(nullptr, false, ChooseQuantiser(false), out, &stats);
  if (config_.bit_rate > 0) {
    const size_t stuffing = static_cast<size_t>(rate_.Stuffing(last_q_, stats.bytes * 8) / 8);
    out->resize(out->size() + stuffing, 0);
    rate_.Update(false, 0, stats.bytes * 8, stuffing * 8);  // says nothing of the content
    stats.bytes += stuffing;
  }
  // Everything skipped: the reconstruction is the reference itself.
  ++pictures_;
  ++gop_position_;
  return stats;
}

}  // namespace mpeg
