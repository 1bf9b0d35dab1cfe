#include "peers/codec/dct.h"

#include <emmintrin.h>

#include <cmath>
#include <utility>

namespace mpeg {
namespace {

const double kPi = 3.14159265358979323846;

// One 8-point pass of the factorisation; the outputs carry the factor 2*sqrt(2)*cos(k pi/16)
// (k > 0) or 2*sqrt(2)/sqrt(2) (k = 0) relative to an orthonormal DCT, taken out by DctScale.
// Four passes side by side, one a lane (SSE2); every lane's arithmetic is that of the plain
// single-precision pass, operation for operation.
using T = __m128;
inline void Pass(T& d0, T& d1, T& d2, T& d3, T& d4, T& d5, T& d6, T& d7) {
  const T a0 = d0 + d7, a7 = d0 - d7;
  const T a1 = d1 + d6, a6 = d1 - d6;
  const T a2 = d2 + d5, a5 = d2 - d5;
  const T a3 = d3 + d4, a4 = d3 - d4;

  // Even half.
  const T b0 = a0 + a3, b3 = a0 - a3;
  const T b1 = a1 + a2, b2 = a1 - a2;
  d0 = b0 + b1;
  d4 = b0 - b1;
  const T c = (b2 + b3) * 0.707106781f;
  d2 = b3 + c;
  d6 = b3 - c;

  // Odd half.
  const T e0 = a4 + a5, e1 = a5 + a6, e2 = a6 + a7;
  const T r = (e0 - e2) * 0.382683433f;
  const T f0 = 0.541196100f * e0 + r;
  const T f2 = 1.306562965f * e2 + r;
  const T f1 = e1 * 0.707106781f;
  const T g0 = a7 + f1, g1 = a7 - f1;
  d5 = g1 + f0;
  d3 = g1 - f0;
  d1 = g0 + f2;
  d7 = g0 - f2;
}

inline void Pass(__m128* d) { Pass(d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]); }

// An 8 x 8 block of floats held as rows of two vectors (row y: v[2y] columns 0-3, v[2y+1]
// columns 4-7) transposed in place.
void Transpose(__m128 v[16]) {
  _MM_TRANSPOSE4_PS(v[0], v[2], v[4], v[6]);
  _MM_TRANSPOSE4_PS(v[9], v[11], v[13], v[15]);
  _MM_TRANSPOSE4_PS(v[1], v[3], v[5], v[7]);
  _MM_TRANSPOSE4_PS(v[8], v[10], v[12], v[14]);
  for (int i = 0; i < 4; ++i) std::swap(v[2 * i + 1], v[2 * i + 8]);
}

// The separable transform of a block loaded as rows: a pass along each row, then one down
// each column. Transposed, four rows go through a row pass side by side.
void ForwardRowsColumns(__m128 v[16], float out[64]) {
  Transpose(v);
  // v[2k] now holds column k of rows 0-3, v[2k+1] the same of rows 4-7.
  __m128 lo[8], hi[8];
  for (int k = 0; k < 8; ++k) {
    lo[k] = v[2 * k];
    hi[k] = v[2 * k + 1];
  }
  Pass(lo);
  Pass(hi);
  for (int k = 0; k < 8; ++k) {
    v[2 * k] = lo[k];
    v[2 * k + 1] = hi[k];
  }
  Transpose(v);
  // Rows again: down the columns, four columns side by side.
  for (int y = 0; y < 8; ++y) {
    lo[y] = v[2 * y];
    hi[y] = v[2 * y + 1];
  }
  Pass(lo);
  Pass(hi);
  for (int y = 0; y < 8; ++y) {
    _mm_storeu_ps(out + y * 8, lo[y]);
    _mm_storeu_ps(out + y * 8 + 4, hi[y]);
  }
}

struct Scale {
  float k[64];
  Scale() {
    double s[8];
    s[0] = 1.0;
    for (int i = 1; i < 8; ++i) s[i] = std::cos(i * kPi / 16) * std::sqrt(2.0);
    for (int v = 0; v < 8; ++v)
      for (int u = 0; u < 8; ++u) k[v * 8 + u] = static_cast<float>(1.0 / (8.0 * s[v] * s[u]));
  }
};

// A block of one value (a flat area, a residual of zeros) transforms to its DC alone, exactly
// as the passes would compute it (every difference in them is +0).
void FlatDct(float value, float out[64]) {
  out[0] = 64.0f * value;
  for (int k = 1; k < 64; ++k) out[k] = 0.0f;
}

}  // namespace

const float* DctScale() {
  static const Scale scale;
  return scale.k;
}

void FastForwardDct(const uint8_t* src, int stride, float out[64]) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i first = _mm_set1_epi8(static_cast<char>(src[0]));
  __m128i same = _mm_set1_epi8(-1);
  for (int y = 0; y < 8; ++y)
    same = _mm_and_si128(same, _mm_cmpeq_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + y * stride)), first));
  if ((_mm_movemask_epi8(same) & 0xFF) == 0xFF) return FlatDct(src[0], out);
  __m128 v[16];
  for (int y = 0; y < 8; ++y) {
    const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + y * stride));
    const __m128i words = _mm_unpacklo_epi8(bytes, zero);
    v[2 * y] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero));
    v[2 * y + 1] = _mm_cvtepi32_ps(_mm_unpackhi_epi16(words, zero));
  }
  ForwardRowsColumns(v, out);
}

void FastForwardDct(const int16_t* src, float out[64]) {
  const __m128i first = _mm_set1_epi16(src[0]);
  __m128i same = _mm_set1_epi16(-1);
  for (int y = 0; y < 8; ++y)
    same = _mm_and_si128(same, _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + y * 8)), first));
  if (_mm_movemask_epi8(same) == 0xFFFF) return FlatDct(src[0], out);
  __m128 v[16];
  for (int y = 0; y < 8; ++y) {
    const __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + y * 8));
    // Sign-extended to 32 bits: each word into the upper half, then shifted down.
    v[2 * y] = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(words, words), 16));
    v[2 * y + 1] = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(words, words), 16));
  }
  ForwardRowsColumns(v, out);
}

namespace {
struct CosTable {
  double c[8][8];  // c[k][n] = C(k)/2 * cos((2n+1) k pi / 16)
  CosTable() {
    for (int k = 0; k < 8; ++k)
      for (int n = 0; n < 8; ++n)
        c[k][n] = (k == 0 ? std::sqrt(0.5) : 1.0) * 0.5 * std::cos((2 * n + 1) * k * kPi / 16);
  }
};
const CosTable& Cos() {
  static const CosTable table;
  return table;
}
}  // namespace

namespace {
struct FloatCos {
  float c[8][8];  // c[k][n] as above
  FloatCos() {
    for (int k = 0; k < 8; ++k)
      for (int n = 0; n < 8; ++n)
        c[k][n] = static_cast<float>((k == 0 ? std::sqrt(0.5) : 1.0) * 0.5 * std::cos((2 * n + 1) * k * kPi / 16));
  }
};

// floor() of four floats of integer range (SSE2 has no rounding towards minus infinity):
// truncated, and one less where truncation went up.
inline __m128i Floor(__m128 x) {
  const __m128i t = _mm_cvttps_epi32(x);
  return _mm_add_epi32(t, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(t), x)));
}
}  // namespace

void InverseDct(const int coef[64], int out[64]) {
  static const FloatCos t;
  // Rows first, then columns; each output sums its products in the order of the definition,
  // eight outputs (two vectors) at a time. Zero coefficients and empty rows (most of a coded
  // block) add nothing but the sign of a zero, which rounding to an integer does not see: they
  // are left out.
  __m128 rows[16];
  int used[8], n = 0;
  for (int v = 0; v < 8; ++v) {
    const int* f = coef + v * 8;
    __m128 lo = _mm_setzero_ps(), hi = _mm_setzero_ps();
    bool any = false;
    for (int u = 0; u < 8; ++u) {
      if (f[u] == 0) continue;
      const __m128 k = _mm_set1_ps(static_cast<float>(f[u]));
      lo = _mm_add_ps(lo, _mm_mul_ps(k, _mm_loadu_ps(t.c[u])));
      hi = _mm_add_ps(hi, _mm_mul_ps(k, _mm_loadu_ps(t.c[u] + 4)));
      any = true;
    }
    if (!any) continue;
    rows[2 * n] = lo;
    rows[2 * n + 1] = hi;
    used[n++] = v;
  }
  const __m128 half = _mm_set1_ps(0.5f);
  for (int y = 0; y < 8; ++y) {
    __m128 lo = _mm_setzero_ps(), hi = _mm_setzero_ps();
    for (int i = 0; i < n; ++i) {
      const __m128 k = _mm_set1_ps(t.c[used[i]][y]);
      lo = _mm_add_ps(lo, _mm_mul_ps(rows[2 * i], k));
      hi = _mm_add_ps(hi, _mm_mul_ps(rows[2 * i + 1], k));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + y * 8), Floor(_mm_add_ps(lo, half)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + y * 8 + 4), Floor(_mm_add_ps(hi, half)));
  }
}

void ReferenceForwardDct(const double in[64], double out[64]) {
  const CosTable& t = Cos();
  for (int v = 0; v < 8; ++v)
    for (int u = 0; u < 8; ++u) {
      double sum = 0;
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) sum += in[y * 8 + x] * t.c[u][x] * t.c[v][y];
      out[v * 8 + u] = sum;
    }
}

void ReferenceInverseDct(const double in[64], double out[64]) {
  const CosTable& t = Cos();
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      double sum = 0;
      for (int v = 0; v < 8; ++v)
        for (int u = 0; u < 8; ++u) sum += in[v * 8 + u] * t.c[u][x] * t.c[v][y];
      out[y * 8 + x] = sum;
    }
}

}  // namespace mpeg
