#include "peers/codec/dct.h"

#include <cmath>

namespace mpeg {
namespace {

const double kPi = 3.14159265358979323846;

// One 8-point pass of the factorisation; the outputs carry the factor 2*sqrt(2)*cos(k pi/16)
// (k > 0) or 2*sqrt(2)/sqrt(2) (k = 0) relative to an orthonormal DCT, taken out by DctScale.
inline void Pass(float* d0, float* d1, float* d2, float* d3, float* d4, float* d5, float* d6,
                 float* d7) {
  const float a0 = *d0 + *d7, a7 = *d0 - *d7;
  const float a1 = *d1 + *d6, a6 = *d1 - *d6;
  const float a2 = *d2 + *d5, a5 = *d2 - *d5;
  const float a3 = *d3 + *d4, a4 = *d3 - *d4;

  // Even half.
  const float b0 = a0 + a3, b3 = a0 - a3;
  const float b1 = a1 + a2, b2 = a1 - a2;
  *d0 = b0 + b1;
  *d4 = b0 - b1;
  const float c = (b2 + b3) * 0.707106781f;
  *d2 = b3 + c;
  *d6 = b3 - c;

  // Odd half.
  const float e0 = a4 + a5, e1 = a5 + a6, e2 = a6 + a7;
  const float r = (e0 - e2) * 0.382683433f;
  const float f0 = 0.541196100f * e0 + r;
  const float f2 = 1.306562965f * e2 + r;
  const float f1 = e1 * 0.707106781f;
  const float g0 = a7 + f1, g1 = a7 - f1;
  *d5 = g1 + f0;
  *d3 = g1 - f0;
  *d1 = g0 + f2;
  *d7 = g0 - f2;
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

}  // namespace

const float* DctScale() {
  static const Scale scale;
  return scale.k;
}

void FastForwardDct(const uint8_t* src, int stride, float out[64]) {
  for (int y = 0; y < 8; ++y) {
    const uint8_t* row = src + y * stride;
    float* o = out + y * 8;
    for (int x = 0; x < 8; ++x) o[x] = row[x];
    Pass(o, o + 1, o + 2, o + 3, o + 4, o + 5, o + 6, o + 7);
  }
  for (int x = 0; x < 8; ++x) {
    float* o = out + x;
    Pass(o, o + 8, o + 16, o + 24, o + 32, o + 40, o + 48, o + 56);
  }
}

void FastForwardDct(const int16_t* src, float out[64]) {
  for (int y = 0; y < 8; ++y) {
    float* o = out + y * 8;
    for (int x = 0; x < 8; ++x) o[x] = src[y * 8 + x];
    Pass(o, o + 1, o + 2, o + 3, o + 4, o + 5, o + 6, o + 7);
  }
  for (int x = 0; x < 8; ++x) {
    float* o = out + x;
    Pass(o, o + 8, o + 16, o + 24, o + 32, o + 40, o + 48, o + 56);
  }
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
}  // namespace

void InverseDct(const int coef[64], int out[64]) {
  static const FloatCos t;
  // Rows first (most rows of a coded block are empty), then columns.
  float rows[64];
  for (int v = 0; v < 8; ++v) {
    const int* f = coef + v * 8;
    float* r = rows + v * 8;
    bool empty = true;
    for (int u = 0; u < 8; ++u) empty = empty && f[u] == 0;
    if (empty) {
      for (int x = 0; x < 8; ++x) r[x] = 0;
      continue;
    }
    for (int x = 0; x < 8; ++x) {
      float sum = 0;
      for (int u = 0; u < 8; ++u) sum += static_cast<float>(f[u]) * t.c[u][x];
      r[x] = sum;
    }
  }
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      float sum = 0;
      for (int v = 0; v < 8; ++v) sum += rows[v * 8 + x] * t.c[v][y];
      out[y * 8 + x] = static_cast<int>(std::floor(sum + 0.5f));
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
