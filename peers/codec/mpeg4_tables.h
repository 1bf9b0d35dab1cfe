// The variable-length codes of MPEG-4 Part 2 video (ISO/IEC 14496-2) that a Simple Profile
// encoder writes (pure core): macroblock type and chroma pattern, luma pattern, motion vector
// differences, intra DC sizes and the two run/level tables of DCT coefficients.
#pragma once
#include <cstdint>

namespace mpeg4 {

struct Code {
  uint32_t bits = 0;
  int length = 0;  // 0: no code
};

// mcbpc of I-VOPs: intra macroblock with chroma pattern cbpc (0..3, Cb in bit 1, Cr in bit 0).
Code IntraMcbpc(int cbpc);
// The mcbpc that stands for no macroblock (the same in I- and P-VOPs): stuffing.
constexpr Code kMcbpcStuffing{0x1, 9};
// mcbpc of P-VOPs: inter (not intra) or intra macroblock, no quantiser change.
Code InterMcbpc(bool intra, int cbpc);
// cbpy as written for an intra macroblock (luma pattern, block 0 in bit 3); inter macroblocks
// write the code of 15 - cbpy.
Code Cbpy(int cbpy);
// The code of a motion vector difference magnitude (0..32, half samples); a sign bit follows
// a non-zero magnitude.
Code MotionMagnitude(int magnitude);
// dct_dc_size of intra DC differences (0..12), luminance or chrominance.
Code DcSize(bool chroma, int size);

// The coefficient tables: intra (Table B-16) or inter (Table B-17) events (last, run,
// |level|). Code() has length 0 for events without a code of their own; the escape codes
// then use MaxLevel and MaxRun.
Code Coefficient(bool intra, bool last, int run, int level);
int MaxLevel(bool intra, bool last, int run);  // 0: no code with this run
int MaxRun(bool intra, bool last, int level);  // -1: no code with this level
constexpr Code kEscape{0x3, 7};

}  // namespace mpeg4
