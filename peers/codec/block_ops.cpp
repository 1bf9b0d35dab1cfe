/*
 * Does each block operation with SSE2 on unaligned loads, one row per step. psadbw gives sums of
 * absolute differences as two 64-bit halves, which Total adds; eight-wide variants load only a
 * row's low half, so the upper lanes stay zero. HalfSamplePredict and HalfSampleSad16 share one
 * row template, and QuantiseLevels picks a Quantise instantiation by whether a divisor is given.
 */
#include "peers/codec/block_ops.h"

#include <emmintrin.h>

namespace mpeg {
namespace {

inline __m128i Load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i Load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
// The two 64-bit halves of psadbw's result added.
inline int Total(__m128i sums) { return _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)); }

}  // namespace

int Sad16(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride) {
  __m128i sum = _mm_setzero_si128();
  for (int y = 0; y < 16; ++y, a += a_stride, b += b_stride)
    sum = _mm_add_epi64(sum, _mm_sad_epu8(Load16(a), Load16(b)));
  // At most 256 × 255 = 65280, so an int holds the sum.
  return Total(sum);
}

int Sad8(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride) {
  __m128i sum = _mm_setzero_si128();
  for (int y = 0; y < 8; ++y, a += a_stride, b += b_stride)
    sum = _mm_add_epi64(sum, _mm_sad_epu8(Load8(a), Load8(b)));
  // With only eight bytes loaded, the upper sum stays 0, so the low 32 bits hold the whole total.
  return _mm_cvtsi128_si32(sum);
}

int Deviation16(const uint8_t* p, int stride) {
  const __m128i zero = _mm_setzero_si128();
  __m128i sum = zero;
  for (int y = 0; y < 16; ++y) sum = _mm_add_epi64(sum, _mm_sad_epu8(Load16(p + y * stride), zero));
  // Adding 128 before dividing by 256 rounds the mean to nearest: a total of 32896 gives (32896 +
  // 128) >> 8 = 129.
  const int mean = (Total(sum) + 128) >> 8;
  const __m128i m = _mm_set1_epi8(static_cast<char>(mean));
  __m128i dev = zero;
  for (int y = 0; y < 16; ++y) dev = _mm_add_epi64(dev, _mm_sad_epu8(Load16(p + y * stride), m));
  return Total(dev);
}

bool Same16(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride) {
  __m128i all = _mm_set1_epi8(-1);
  for (int y = 0; y < 16; ++y, a += a_stride, b += b_stride)
    all = _mm_and_si128(all, _mm_cmpeq_epi8(Load16(a), Load16(b)));
  // Equal bytes compare to 0xFF, and a lane stays 0xFF after ANDing all 16 rows only if that
  // column matched in every row.
  return _mm_movemask_epi8(all) == 0xFFFF;
}

bool Same8(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride) {
  __m128i all = _mm_set1_epi8(-1);
  for (int y = 0; y < 8; ++y, a += a_stride, b += b_stride)
    all = _mm_and_si128(all, _mm_cmpeq_epi8(Load8(a), Load8(b)));
  // The zeroed upper halves always compare equal, so only the low eight mask bits matter.
  return (_mm_movemask_epi8(all) & 0xFF) == 0xFF;
}

namespace {

// One row of a half-sample prediction at p: Wide rows are 16 samples, others 8 (in the low
// half). Averages rounded up; (a + b + c + d + 2) >> 2 needs ten bits, so 16-bit lanes.
template <bool Wide>
inline __m128i HalfSampleRow(const uint8_t* p, int stride, int hx, int hy) {
  auto load = [](const uint8_t* s) { return Wide ? Load16(s) : Load8(s); };
  const __m128i a = load(p);
  if (!hx && !hy) return a;
  // pavgb computes (a + b + 1) >> 1, the rounded-up average of horizontal or vertical neighbours.
  if (!hy) return _mm_avg_epu8(a, load(p + 1));
  if (!hx) return _mm_avg_epu8(a, load(p + stride));
  const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
  const __m128i b = load(p + 1), c = load(p + stride), d = load(p + stride + 1);
  // Four samples plus 2 reach 1022, hence 16-bit lanes; for 1, 2, 2, 2 the result is (7 + 2) >> 2
  // = 2.
  const __m128i low = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)),
                                    _mm_add_epi16(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(d, zero)));
  const __m128i high = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)),
                                     _mm_add_epi16(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(d, zero)));
  // Results lie in 0..255, so the saturating pack is exact; eight-wide rows leave the high half
  // zero.
  return _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(low, two), 2), _mm_srli_epi16(_mm_add_epi16(high, two), 2));
}

}  // namespace

void HalfSamplePredict(const uint8_t* p, int stride, int hx, int hy, int width, int height, uint8_t* out,
                       int out_stride) {
  for (int r = 0; r < height; ++r, p += stride, out += out_stride) {
    if (width == 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), HalfSampleRow<true>(p, stride, hx, hy));
    else
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), HalfSampleRow<false>(p, stride, hx, hy));
  }
}

int HalfSampleSad16(const uint8_t* src, int src_stride, const uint8_t* p, int stride, int hx, int hy) {
  __m128i sum = _mm_setzero_si128();
  for (int r = 0; r < 16; ++r, src += src_stride, p += stride)
    sum = _mm_add_epi64(sum, _mm_sad_epu8(Load16(src), HalfSampleRow<true>(p, stride, hx, hy)));
  return Total(sum);
}

void Residual8(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int16_t out[64]) {
  const __m128i zero = _mm_setzero_si128();
  for (int y = 0; y < 8; ++y, src += src_stride, pred += pred_stride) {
    // Both rows are widened to 16 bits before subtracting, so differences from -255 to 255 keep
    // their sign.
    const __m128i d = _mm_sub_epi16(_mm_unpacklo_epi8(Load8(src), zero), _mm_unpacklo_epi8(Load8(pred), zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + y * 8), d);
  }
}

void Reconstruct8(const uint8_t* pred, int pred_stride, const int residual[64], uint8_t* dst, int dst_stride) {
  const __m128i zero = _mm_setzero_si128();
  for (int y = 0; y < 8; ++y, dst += dst_stride) {
    const __m128i* r = reinterpret_cast<const __m128i*>(residual + y * 8);
    // Residuals of valid coefficients stay far inside 16 bits; the sum saturates below 0
    // and above 255 on packing.
    __m128i v = _mm_packs_epi32(_mm_loadu_si128(r), _mm_loadu_si128(r + 1));
    // Prediction 250 plus residual 10 gives 260, which the unsigned pack below clips to 255.
    if (pred) v = _mm_adds_epi16(v, _mm_unpacklo_epi8(Load8(pred + y * pred_stride), zero));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), _mm_packus_epi16(v, v));
  }
}

namespace {

template <bool Divide>
bool Quantise(const float coef[64], const float a[64], float b, const float* divisor, float bias, int cap,
              int16_t levels[64]) {
  const __m128 sign = _mm_set1_ps(-0.0f), add = _mm_set1_ps(bias), zero = _mm_setzero_ps(), scale = _mm_set1_ps(b);
  const __m128i limit = _mm_set1_epi16(static_cast<int16_t>(cap));
  auto scaled = [&](int k) {
    const __m128 x = _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(coef + k), _mm_loadu_ps(a + k)), scale);
    return Divide ? _mm_div_ps(x, _mm_loadu_ps(divisor + k)) : x;
  };
  __m128i any = _mm_setzero_si128();
  for (int k = 0; k < 64; k += 8) {
    const __m128 x0 = scaled(k), x1 = scaled(k + 4);
    // Clearing the sign bit gives |x|, and adding bias then truncating gives the magnitude: x =
    // -2.6 with bias 0.5 gives trunc(3.1) = 3, and later the level -3.
    const __m128i m0 = _mm_cvttps_epi32(_mm_add_ps(_mm_andnot_ps(sign, x0), add));
    const __m128i m1 = _mm_cvttps_epi32(_mm_add_ps(_mm_andnot_ps(sign, x1), add));
    // The narrowing pack saturates to the int16 range before the cap is applied.
    const __m128i magnitude = _mm_min_epi16(_mm_packs_epi32(m0, m1), limit);
    // -1 in the lanes of negative values: (m ^ -1) - (-1) = -m.
    const __m128i negative = _mm_packs_epi32(_mm_castps_si128(_mm_cmplt_ps(x0, zero)),
                                             _mm_castps_si128(_mm_cmplt_ps(x1, zero)));
    const __m128i level = _mm_sub_epi16(_mm_xor_si128(magnitude, negative), negative);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(levels + k), level);
    // Lane 0 of the first group is cleared, so levels[0] never affects the result, though it is
    // still stored.
    any = _mm_or_si128(any, k == 0 ? _mm_insert_epi16(level, 0, 0) : level);
  }
  // A movemask of 0xFFFF means every tested level is zero, which gives false.
  return _mm_movemask_epi8(_mm_cmpeq_epi16(any, _mm_setzero_si128())) != 0xFFFF;
}

}  // namespace

bool QuantiseLevels(const float coef[64], const float a[64], float b, const float* divisor, float bias, int cap,
                    int16_t levels[64]) {
  return divisor ? Quantise<true>(coef, a, b, divisor, bias, cap, levels)
                 : Quantise<false>(coef, a, b, divisor, bias, cap, levels);
}

uint64_t NonZeroMask(const int16_t levels[64]) {
  const __m128i zero = _mm_setzero_si128();
  uint64_t mask = 0;
  for (int k = 0; k < 64; k += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + k));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + k + 8));
    // For each level, the 16-bit compare gives -1 where it is zero; packing 16 of these to bytes
    // lets movemask yield one bit per level.
    const int zeros = _mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero)));
    // Inverting marks the non-zero levels: if only levels[k + 2] is non-zero, zeros is 0xFFFB and
    // bit k + 2 gets set.
    mask |= static_cast<uint64_t>(~zeros & 0xFFFF) << k;
  }
  return mask;
}

}  // namespace mpeg
