// Fixed tables of MPEG-2 video (ISO/IEC 13818-2) that the intra-picture encoder needs: the
// zigzag scan, the variable-length codes of the DC sizes and of the DCT coefficients
// (run/level pairs, table B-14), the frame-rate codes. Pure core.
#pragma once
#include <cstdint>

namespace mpeg {

struct VlcCode {
  uint32_t bits;
  int length;  // 0: no code
};

// Scan position -> raster position (row * 8 + column) of the default zigzag scan.
const uint8_t* ZigzagScan();
// Bit i set where the level at scan position i (levels in raster order) is not zero.
uint64_t ScanOrderMask(const int16_t levels[64]);

// dct_dc_size_luminance / dct_dc_size_chrominance for sizes 0 to 11.
VlcCode DcSizeCode(bool chroma, int size);

// The code of table B-14 for an AC coefficient run/level (level > 0, without the sign bit),
// or a zero length when the pair has no code and is written with the escape.
VlcCode AcCode(int run, int level);
// End of block in table B-14 ("10"), the escape prefix ("0000 01").
constexpr VlcCode kEndOfBlock = {0x2, 2};
constexpr VlcCode kEscape = {0x1, 6};

// One entry of table B-14, for tests that check every code.
struct AcEntry {
  int run;
  int level;
  VlcCode code;
};
const AcEntry* AcTable(int* count);

// macroblock_address_increment 1..33 (table B-1) and its escape (adds 33).
VlcCode AddressIncrementCode(int increment);
constexpr VlcCode kAddressEscape = {0x8, 11};
// coded_block_pattern 0..63 (table B-9; 0 only in MPEG-2).
VlcCode CodedBlockPatternCode(int cbp);
// motion_code magnitude 0..16 (table B-10), without the sign bit that follows a non-zero code.
VlcCode MotionCode(int magnitude);

// Frame rate as the sequence header and its extension carry it:
// frame_rate_code (1..8) times (n + 1) / (d + 1).
struct FrameRateCode {
  int code = 5;
  int ext_n = 0;
  int ext_d = 0;
  // The resulting rate as a fraction.
  uint32_t num = 30;
  uint32_t den = 1;
};
// The codable rate nearest to 10^7 / frame_time_100ns frames per second (30 when the time is
// not positive). Standard rates come out exactly; 5, 10, 15 and 20 use the extension.
FrameRateCode ChooseFrameRate(int64_t frame_time_100ns);

}  // namespace mpeg
