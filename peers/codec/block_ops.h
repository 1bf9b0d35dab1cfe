// The per-block arithmetic both video encoders spend their time in (pure core), in SSE2: sums
// of absolute differences for the motion search, half-sample prediction, residuals,
// reconstruction and the rounding of scaled DCT outputs to levels. Each gives exactly what the
// plain per-sample loop gives. SSE2 is on every x86-64 processor and on every processor the
// 32-bit build (-msse2) runs on, so there is no other path.
#pragma once
#include <cstdint>

namespace mpeg {

// Sums of absolute differences of a 16 x 16 and of an 8 x 8 block.
int Sad16(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride);
int Sad8(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride);

// The sum of absolute deviations of a 16 x 16 block from its rounded mean: what coding it
// intra roughly costs.
int Deviation16(const uint8_t* p, int stride);

// Whether two 16 x 16 (or 8 x 8) blocks hold the same samples.
bool Same16(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride);
bool Same8(const uint8_t* a, int a_stride, const uint8_t* b, int b_stride);

// Prediction of a width x height block (width 16 or 8) from p, half a sample to the right when
// hx and half a sample down when hy: averages rounded up, as decoders form them (rounding
// control 0). Reads one column and one row beyond the block where it interpolates.
void HalfSamplePredict(const uint8_t* p, int stride, int hx, int hy, int width, int height, uint8_t* out,
                       int out_stride);

// Sad16 of src against the 16 x 16 prediction HalfSamplePredict makes from p, without storing it.
int HalfSampleSad16(const uint8_t* src, int src_stride, const uint8_t* p, int stride, int hx, int hy);

// src - pred of an 8 x 8 block, 8 values a row.
void Residual8(const uint8_t* src, int src_stride, const uint8_t* pred, int pred_stride, int16_t out[64]);
// dst = pred + residual (8 values a row), or the samples alone when pred is null, clipped to 0..255.
void Reconstruct8(const uint8_t* pred, int pred_stride, const int residual[64], uint8_t* dst, int dst_stride);

// Quantisation of 64 fast-DCT outputs: x[k] = coef[k] * a[k] * b, then divided by
// divisor[k] when a divisor is given (in that order, as the encoders' formulas state it, so
// the results are theirs to the bit); the level is trunc(|x| + bias), at most cap, with the
// sign of x (|x| + bias below 1 gives 0, so a negative bias widens the dead zone). Returns
// whether a level other than levels[0] is not zero.
bool QuantiseLevels(const float coef[64], const float a[64], float b, const float* divisor, float bias, int cap,
                    int16_t levels[64]);

// Bit k set where levels[k] is not zero: dequantisation visits only those.
uint64_t NonZeroMask(const int16_t levels[64]);
// The position of the lowest set bit of a non-zero mask.
inline int LowestBit(uint64_t mask) { return __builtin_ctzll(mask); }

}  // namespace mpeg
