// The 8x8 DCT of MPEG video (pure core): a fast forward transform for the encoder (the
// Arai-Agui-Nakajima factorisation, outputs scaled per coefficient) and plain reference
// transforms from the definition, for tests and for reconstruction.
#pragma once
#include <cstdint>

namespace mpeg {

// Forward DCT of an 8x8 block of samples. out[k] times DctScale()[k] is the coefficient
// F(v, u) of the definition, k = v * 8 + u (v vertical, u horizontal frequency).
void FastForwardDct(const uint8_t* src, int stride, float out[64]);
// The same for a block of differences (a prediction's residual), 8 values a row.
void FastForwardDct(const int16_t* src, float out[64]);
// Inverse DCT of coefficients F(v, u) (raster order) into rounded samples, separable in
// single precision: within a rounding of the definition for every level MPEG allows.
void InverseDct(const int coef[64], int out[64]);
const float* DctScale();

// F(v,u) = 1/4 C(u) C(v) sum f(y,x) cos((2x+1)u pi/16) cos((2y+1)v pi/16), C(0) = 1/sqrt 2.
void ReferenceForwardDct(const double in[64], double out[64]);
// The inverse of the above.
void ReferenceInverseDct(const double in[64], double out[64]);

}  // namespace mpeg
