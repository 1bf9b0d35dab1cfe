/*
 * Builds the fixed MPEG-2 code tables once, from bit strings written as text, and answers lookups
 * by index. Out-of-range input gets a zero-length code. FromText turns each string into a value
 * and a length. Two lazily built static holders do this: one holds the zigzag scan, its inverse,
 * the DC-size codes and the AC codes; the other holds the address-increment, coded-block-pattern
 * and motion codes. ChooseFrameRate searches every frame_rate_code and extension factor for the
 * rate nearest a frame duration.
 */
#include "peers/codec/mpeg2_tables.h"

#include <cmath>
#include <cstdlib>

#include "peers/codec/block_ops.h"

namespace mpeg {
namespace {

// Spaces only group the digits. Each other character shifts in one bit, 1 for '1' and 0 for
// anything else, so "0010 1" yields bits 5 with length 5.
VlcCode FromText(const char* text) {
  VlcCode c = {0, 0};
  for (; *text; ++text) {
    if (*text == ' ') continue;
    c.bits = (c.bits << 1) | (*text == '1' ? 1u : 0u);
    ++c.length;
  }
  return c;
}

// dct_dc_size_luminance and dct_dc_size_chrominance (tables B-12 and B-13), by size.
const char* const kDcLuma[12] = {"100",       "00",        "01",         "101",
                                 "110",       "1110",      "1111 0",     "1111 10",
                                 "1111 110",  "1111 1110", "1111 1111 0", "1111 1111 1"};
// Indexed by dct_dc_size like kDcLuma; the chroma codes are one bit longer from size 10 up.
const char* const kDcChroma[12] = {"00",         "01",          "10",          "110",
                                   "1110",       "1111 0",      "1111 10",     "1111 110",
                                   "1111 1110",  "1111 1111 0", "1111 1111 10", "1111 1111 11"};

struct AcText {
  int run, level;
  const char* code;  // without the sign bit
};

// Table B-14 (DCT coefficients, table zero) as intra blocks use it after the DC coefficient:
// run 0 level 1 is "11" there (the short "1" exists only for the first coefficient of a
// non-intra block). Everything not listed is written with the escape.
const AcText kAcText[] = {
    {0, 1, "11"},
    {1, 1, "011"},
    {0, 2, "0100"},           {2, 1, "0101"},
    {0, 3, "0010 1"},         {3, 1, "0011 1"},         {4, 1, "0011 0"},
    {1, 2, "0001 10"},        {5, 1, "0001 11"},        {6, 1, "0001 01"},       {7, 1, "0001 00"},
    {0, 4, "0000 110"},       {2, 2, "0000 100"},       {8, 1, "0000 111"},      {9, 1, "0000 101"},
    {0, 5, "0010 0110"},      {0, 6, "0010 0001"},      {1, 3, "0010 0101"},     {3, 2, "0010 0100"},
    {10, 1, "0010 0111"},     {11, 1, "0010 0011"},     {12, 1, "0010 0010"},    {13, 1, "0010 0000"},
    {0, 7, "0000 0010 10"},   {1, 4, "0000 0011 00"},   {2, 3, "0000 0010 11"},  {4, 2, "0000 0011 11"},
    {5, 2, "0000 0010 01"},   {14, 1, "0000 0011 10"},  {15, 1, "0000 0011 01"}, {16, 1, "0000 0010 00"},
    {0, 8, "0000 0001 1101"}, {0, 9, "0000 0001 1000"}, {0, 10, "0000 0001 0011"},
    {0, 11, "0000 0001 0000"}, {1, 5, "0000 0001 1011"}, {2, 4, "0000 0001 0100"},
    {3, 3, "0000 0001 1100"}, {4, 3, "0000 0001 0010"}, {6, 2, "0000 0001 1110"},
    {7, 2, "0000 0001 0101"}, {8, 2, "0000 0001 0001"}, {17, 1, "0000 0001 1111"},
    {18, 1, "0000 0001 1010"}, {19, 1, "0000 0001 1001"}, {20, 1, "0000 0001 0111"},
    {21, 1, "0000 0001 0110"},
    {0, 12, "0000 0000 1101 0"}, {0, 13, "0000 0000 1100 1"}, {0, 14, "0000 0000 1100 0"},
    {0, 15, "0000 0000 1011 1"}, {1, 6, "0000 0000 1011 0"},  {1, 7, "0000 0000 1010 1"},
    {2, 5, "0000 0000 1010 0"},  {3, 4, "0000 0000 1001 1"},  {5, 3, "0000 0000 1001 0"},
    {9, 2, "0000 0000 1000 1"},  {10, 2, "0000 0000 1000 0"}, {22, 1, "0000 0000 1111 1"},
    {23, 1, "0000 0000 1111 0"}, {24, 1, "0000 0000 1110 1"}, {25, 1, "0000 0000 1110 0"},
    {26, 1, "0000 0000 1101 1"},
};
// Number of listed run/level pairs, which is the length of the ac array that AcTable exposes.
constexpr int kAcCount = static_cast<int>(sizeof kAcText / sizeof kAcText[0]);
// Bounds of ac_lookup: the listed runs reach 26 and the listed levels reach 15, so every entry
// fits.
constexpr int kMaxRun = 32;
constexpr int kMaxLevel = 16;

struct Tables {
  uint8_t zigzag[64];
  uint8_t rank[64];  // raster position -> scan position
  VlcCode dc[2][12];
  AcEntry ac[kAcCount];
  VlcCode ac_lookup[kMaxRun][kMaxLevel];  // [run][level], level 1..15

  Tables() {
    // Walk the anti-diagonals, alternating direction: the first goes from (row 0, col 1)
    // down to the left, as the default scan does.
    int i = 0;
    // Anti-diagonal s holds the cells with row + col = s, so s from 0 to 14 covers the 8 x 8
    // block. Cells with row or col of 8 or more are skipped, which leaves exactly 64 entries. At s
    // = 1, row = k gives (0,1) then (1,0); at s = 2, row = 2 - k gives (2,0), (1,1), (0,2).
    for (int s = 0; s < 15; ++s) {
      for (int k = 0; k <= s; ++k) {
        int row = (s % 2 == 1) ? k : s - k;
        int col = s - row;
        if (row < 8 && col < 8) zigzag[i++] = static_cast<uint8_t>(row * 8 + col);
      }
    }
    // Inverts the scan: for example zigzag[2] = 8 (row 1, col 0), so rank[8] = 2.
    for (int k = 0; k < 64; ++k) rank[zigzag[k]] = static_cast<uint8_t>(k);
    for (int size = 0; size < 12; ++size) {
      dc[0][size] = FromText(kDcLuma[size]);
      dc[1][size] = FromText(kDcChroma[size]);
    }
    // Cleared first, so that any unlisted pair keeps length 0 and AcCode reports it as needing the
    // escape.
    for (auto& row : ac_lookup)
      for (auto& c : row) c = {0, 0};
    for (int k = 0; k < kAcCount; ++k) {
      ac[k] = {kAcText[k].run, kAcText[k].level, FromText(kAcText[k].code)};
      ac_lookup[kAcText[k].run][kAcText[k].level] = ac[k].code;
    }
  }
};

// Function-local static: the tables are built on the first call, and C++11 makes that
// initialisation run once even under concurrent first calls.
const Tables& T() {
  static const Tables tables;
  return tables;
}

// frame_rate_code 1..8 as fractions.
const uint32_t kRateNum[9] = {0, 24000, 24, 25, 30000, 30, 50, 60000, 60};
// Index 0 is unused; frame_rate_code starts at 1.
const uint32_t kRateDen[9] = {0, 1001, 1, 1, 1001, 1, 1, 1001, 1};

}  // namespace

const uint8_t* ZigzagScan() { return T().zigzag; }

uint64_t ScanOrderMask(const int16_t levels[64]) {
  const uint8_t* rank = T().rank;
  uint64_t mask = 0;
  // Each pass clears the lowest set bit (left & left - 1) and moves that raster position to its
  // scan position through rank.
  for (uint64_t left = NonZeroMask(levels); left; left &= left - 1)
    mask |= uint64_t{1} << rank[LowestBit(left)];
  return mask;
}

VlcCode DcSizeCode(bool chroma, int size) {
  // Sizes outside 0..11 give length 0 instead of reading past the table.
  if (size < 0 || size > 11) return {0, 0};
  return T().dc[chroma ? 1 : 0][size];
}

namespace {
// Indexed by the increment itself; index 0 is never returned because AddressIncrementCode accepts
// only 1..33.
const char* const kAddressIncrement[34] = {
    "",            "1",           "011",         "010",         "0011",        "0010",
    "0001 1",      "0001 0",      "0000 111",    "0000 110",    "0000 1011",   "0000 1010",
    "0000 1001",   "0000 1000",   "0000 0111",   "0000 0110",   "0000 0101 11", "0000 0101 10",
    "0000 0101 01", "0000 0101 00", "0000 0100 11", "0000 0100 10", "0000 0100 011", "0000 0100 010",
    "0000 0100 001", "0000 0100 000", "0000 0011 111", "0000 0011 110", "0000 0011 101",
    "0000 0011 100", "0000 0011 011", "0000 0011 010", "0000 0011 001", "0000 0011 000"};

// Table B-9 by pattern (bit 5 = Y0 ... bit 0 = Cr).
const char* const kCodedBlockPattern[64] = {
    "0000 0000 1", "0101 1",      "0100 1",      "0011 01",     "1101",        "0010 111",
    "0010 011",    "0001 1111",   "1100",        "0010 110",    "0010 010",    "0001 1110",
    "1001 1",      "0001 1011",   "0001 0111",   "0001 0011",   "1011",        "0010 101",
    "0010 001",    "0001 1101",   "1000 1",      "0001 1001",   "0001 0101",   "0001 0001",
    "0011 11",     "0000 1111",   "0000 1101",   "0000 0001 1", "0111 1",      "0000 1011",
    "0000 0111",   "0000 0011 1", "1010",        "0010 100",    "0010 000",    "0001 1100",
    "0011 10",     "0000 1110",   "0000 1100",   "0000 0001 0", "1000 0",      "0001 1000",
    "0001 0100",   "0001 0000",   "0111 0",      "0000 1010",   "0000 0110",   "0000 0011 0",
    "1001 0",      "0001 1010",   "0001 0110",   "0001 0010",   "0110 1",      "0000 1001",
    "0000 0101",   "0000 0010 1", "0110 0",      "0000 1000",   "0000 0100",   "0000 0010 0",
    "111",         "0101 0",      "0100 0",      "0011 00"};

// Indexed by the magnitude of motion_code; the sign bit is written separately after a non-zero
// code.
const char* const kMotion[17] = {"1",           "01",          "001",         "0001",
                                 "0000 11",     "0000 101",    "0000 100",    "0000 011",
                                 "0000 0101 1", "0000 0101 0", "0000 0100 1", "0000 0100 01",
                                 "0000 0100 00", "0000 0011 11", "0000 0011 10", "0000 0011 01",
                                 "0000 0011 00"};

struct SmallTables {
  VlcCode address[34], cbp[64], motion[17];
  SmallTables() {
    for (int i = 0; i < 34; ++i) address[i] = FromText(kAddressIncrement[i]);
    for (int i = 0; i < 64; ++i) cbp[i] = FromText(kCodedBlockPattern[i]);
    for (int i = 0; i < 17; ++i) motion[i] = FromText(kMotion[i]);
  }
};
const SmallTables& Small() {
  static const SmallTables tables;
  return tables;
}
}  // namespace

VlcCode AddressIncrementCode(int increment) {
  return increment >= 1 && increment <= 33 ? Small().address[increment] : VlcCode{0, 0};
}
VlcCode CodedBlockPatternCode(int cbp) { return cbp >= 0 && cbp < 64 ? Small().cbp[cbp] : VlcCode{0, 0}; }
VlcCode MotionCode(int magnitude) {
  return magnitude >= 0 && magnitude <= 16 ? Small().motion[magnitude] : VlcCode{0, 0};
}

VlcCode AcCode(int run, int level) {
  // Runs of 32 or more and levels of 16 or more fall outside ac_lookup and also get length 0, so
  // the caller writes them with the escape.
  if (run < 0 || run >= kMaxRun || level <= 0 || level >= kMaxLevel) return {0, 0};
  return T().ac_lookup[run][level];
}

const AcEntry* AcTable(int* count) {
  *count = kAcCount;
  return T().ac;
}

FrameRateCode ChooseFrameRate(int64_t frame_time_100ns) {
  FrameRateCode best;
  // Returns the default 30/1 (code 5, no extension).
  if (frame_time_100ns <= 0) return best;
  const double wanted = 1e7 / static_cast<double>(frame_time_100ns);
  double best_error = 1e300;
  // Plain codes first, so that a standard rate wins over an equal extended one.
  for (int d = 0; d < 32; ++d)
    for (int n = 0; n < 4; ++n)
      for (int code = 1; code <= 8; ++code) {
        // The largest product is 60000 * 4 = 240000 over 1001 * 32, so uint32_t cannot overflow.
        uint32_t num = kRateNum[code] * static_cast<uint32_t>(n + 1);
        uint32_t den = kRateDen[code] * static_cast<uint32_t>(d + 1);
        double error = std::fabs(static_cast<double>(num) / den - wanted);
        // A candidate must beat the best by more than 1e-9, so on a tie the one found first stays.
        // Loops run d, then n, then code, so d = n = 0 (the plain codes) are tried first. Example:
        // 666667 (about 15 fps) has no plain match; at d = 1, code 5 gives 30/2, so code 5, ext_n
        // 0, ext_d 1.
        if (error < best_error - 1e-9) {
          best_error = error;
          best.code = code;
          best.ext_n = n;
          best.ext_d = d;
          best.num = num;
          best.den = den;
        }
      }
  // Lowest terms, for display as n/d.
  uint32_t a = best.num, b = best.den;
  // Euclid's algorithm leaves the gcd in a; num is never 0 here because the first candidate always
  // beats 1e300. Example: 30/2 becomes 15/1.
  while (b != 0) {
    uint32_t t = a % b;
    a = b;
    b = t;
  }
  best.num /= a;
  best.den /= a;
  return best;
}

}  // namespace mpeg
