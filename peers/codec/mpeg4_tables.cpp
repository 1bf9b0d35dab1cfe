/*
 * Holds the Simple Profile variable-length codes as (bits, length) pairs. The two coefficient
 * lists are expanded, during static initialisation, into CoefficientTable lookups indexed by last,
 * run and level. The exported functions index these tables. They either mask their argument to the
 * table size or give a zero-length Code when it is out of range. MaxLevel and MaxRun describe the
 * edges of each coefficient table, for callers that have to build an escape.
 */
#include "peers/codec/mpeg4_tables.h"

#include <cstddef>

namespace mpeg4 {
namespace {

// One code as stored: the code bits right-aligned in bits, and their count in length.
struct Pair {
  uint16_t bits;
  uint8_t length;
};

// Each coefficient table lists its codes by last (0, then 1), run (ascending) and level
// (1 upwards); the counts give the levels each (last, run) has.
const uint8_t kIntraLevels0[] = {27, 10, 5, 4, 3, 3, 3, 3, 2, 2, 1, 1, 1, 1, 1};
// The counts must add up to the entries of the matching code list. For intra, 67 for last 0 plus
// 35 for last 1 makes 102. The inter counts give 58 + 44 = 102 as well.
const uint8_t kIntraLevels1[] = {8, 3, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
const Pair kIntraCodes[] = {
    // last 0, run 0, levels 1..27
    {0x2, 2}, {0x6, 3}, {0xf, 4}, {0xd, 5}, {0xc, 5}, {0x15, 6}, {0x13, 6}, {0x12, 6},
    {0x17, 7}, {0x1f, 8}, {0x1e, 8}, {0x1d, 8}, {0x25, 9}, {0x24, 9}, {0x23, 9}, {0x21, 9},
    {0x21, 10}, {0x20, 10}, {0xf, 10}, {0xe, 10}, {0x7, 11}, {0x6, 11}, {0x20, 11}, {0x21, 11},
    {0x50, 12}, {0x51, 12}, {0x52, 12},
    // run 1, levels 1..10
    {0xe, 4}, {0x14, 6}, {0x16, 7}, {0x1c, 8}, {0x20, 9}, {0x1f, 9}, {0xd, 10}, {0x22, 11},
    {0x53, 12}, {0x55, 12},
    // run 2 .. 14
    {0xb, 5}, {0x15, 7}, {0x1e, 9}, {0xc, 10}, {0x56, 12},
    {0x11, 6}, {0x1b, 8}, {0x1d, 9}, {0xb, 10},
    {0x10, 6}, {0x22, 9}, {0xa, 10},
    {0xd, 6}, {0x1c, 9}, {0x8, 10},
    {0x12, 7}, {0x1b, 9}, {0x54, 12},
    {0x14, 7}, {0x1a, 9}, {0x57, 12},
    {0x19, 8}, {0x9, 10},
    {0x18, 8}, {0x23, 11},
    {0x17, 8}, {0x19, 9}, {0x18, 9}, {0x7, 10}, {0x58, 12},
    // last 1, run 0, levels 1..8
    {0x7, 4}, {0xc, 6}, {0x16, 8}, {0x17, 9}, {0x6, 10}, {0x5, 11}, {0x4, 11}, {0x59, 12},
    // runs 1 .. 20
    {0xf, 6}, {0x16, 9}, {0x5, 10},
    {0xe, 6}, {0x4, 10},
    {0x11, 7}, {0x24, 11},
    {0x10, 7}, {0x25, 11},
    {0x13, 7}, {0x5a, 12},
    {0x15, 8}, {0x5b, 12},
    {0x14, 8}, {0x13, 8}, {0x1a, 8}, {0x15, 9}, {0x14, 9}, {0x13, 9}, {0x12, 9}, {0x11, 9},
    {0x26, 11}, {0x27, 11}, {0x5c, 12}, {0x5d, 12}, {0x5e, 12}, {0x5f, 12},
};

const uint8_t kInterLevels0[] = {12, 6, 4, 3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1,
                                 1,  1, 1, 1, 1, 1, 1, 1};
const uint8_t kInterLevels1[] = {3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                                 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
const Pair kInterCodes[] = {
    // last 0, run 0, levels 1..12
    {0x2, 2}, {0xf, 4}, {0x15, 6}, {0x17, 7}, {0x1f, 8}, {0x25, 9}, {0x24, 9}, {0x21, 10},
    {0x20, 10}, {0x7, 11}, {0x6, 11}, {0x20, 11},
    // run 1, levels 1..6
    {0x6, 3}, {0x14, 6}, {0x1e, 8}, {0xf, 10}, {0x21, 11}, {0x50, 12},
    // runs 2 .. 10
    {0xe, 4}, {0x1d, 8}, {0xe, 10}, {0x51, 12},
    {0xd, 5}, {0x23, 9}, {0xd, 10},
    {0xc, 5}, {0x22, 9}, {0x52, 12},
    {0xb, 5}, {0xc, 10}, {0x53, 12},
    {0x13, 6}, {0xb, 10}, {0x54, 12},
    {0x12, 6}, {0xa, 10},
    {0x11, 6}, {0x9, 10},
    {0x10, 6}, {0x8, 10},
    {0x16, 7}, {0x55, 12},
    // runs 11 .. 26, level 1
    {0x15, 7}, {0x14, 7}, {0x1c, 8}, {0x1b, 8}, {0x21, 9}, {0x20, 9}, {0x1f, 9}, {0x1e, 9},
    {0x1d, 9}, {0x1c, 9}, {0x1b, 9}, {0x1a, 9}, {0x22, 11}, {0x23, 11}, {0x56, 12}, {0x57, 12},
    // last 1, run 0, levels 1..3; run 1, levels 1..2
    {0x7, 4}, {0x19, 9}, {0x5, 11},
    {0xf, 6}, {0x4, 11},
    // runs 2 .. 40, level 1
    {0xe, 6}, {0xd, 6}, {0xc, 6}, {0x13, 7}, {0x12, 7}, {0x11, 7}, {0x10, 7}, {0x1a, 8},
    {0x19, 8}, {0x18, 8}, {0x17, 8}, {0x16, 8}, {0x15, 8}, {0x14, 8}, {0x13, 8}, {0x18, 9},
    {0x17, 9}, {0x16, 9}, {0x15, 9}, {0x14, 9}, {0x13, 9}, {0x12, 9}, {0x11, 9}, {0x7, 10},
    {0x6, 10}, {0x5, 10}, {0x4, 10}, {0x24, 11}, {0x25, 11}, {0x26, 11}, {0x27, 11}, {0x58, 12},
    {0x59, 12}, {0x5a, 12}, {0x5b, 12}, {0x5c, 12}, {0x5d, 12}, {0x5e, 12}, {0x5f, 12},
};

constexpr int kMaxRuns = 64;
// Bounds of the lookup arrays. The longest listed run is 40 and the highest level is 27; level
// index 0 is never filled.
constexpr int kMaxLevels = 32;

// Lookup by (last, run, level), built once from the lists above.
struct CoefficientTable {
  // Zero-initialised, so an event that is not listed keeps length 0, which callers treat as having
  // no code of its own.
  Code code[2][kMaxRuns][kMaxLevels];
  int max_level[2][kMaxRuns];
  // For each level, the longest run that has a code with it. It is -1 (set in the constructor)
  // where no run does.
  int max_run[2][kMaxLevels];

  template <size_t N0, size_t N1, size_t NC>
  CoefficientTable(const uint8_t (&levels0)[N0], const uint8_t (&levels1)[N1],
                   const Pair (&codes)[NC]) : code{}, max_level{}, max_run{} {
    for (auto& by_last : max_run)
      for (int& r : by_last) r = -1;
    // next walks the code list once, in the same last, run, level order as the counts.
    size_t next = 0;
    const uint8_t* levels[2] = {levels0, levels1};
    const size_t runs[2] = {N0, N1};
    for (int last = 0; last < 2; ++last)
      for (size_t run = 0; run < runs[last]; ++run) {
        max_level[last][run] = levels[last][run];
        // The next < NC test stops filling if the counts ask for more codes than the list holds.
        for (int level = 1; level <= levels[last][run] && next < NC; ++level, ++next) {
          code[last][run][level] = Code{codes[next].bits, codes[next].length};
          // Runs ascend, so this keeps the last run seen. For intra, last 0, level 1, it ends at
          // 14.
          if (static_cast<int>(run) > max_run[last][level]) max_run[last][level] = static_cast<int>(run);
        }
      }
  }
};

// Built when the module loads (from constant lists), so a lookup costs no first-use check.
const CoefficientTable kIntraTable(kIntraLevels0, kIntraLevels1, kIntraCodes);
const CoefficientTable kInterTable(kInterLevels0, kInterLevels1, kInterCodes);

inline const CoefficientTable& Table(bool intra) { return intra ? kIntraTable : kInterTable; }

const Pair kCbpy[16] = {{0x3, 4}, {0x5, 5}, {0x4, 5}, {0x9, 4}, {0x3, 5}, {0x7, 4},
                        {0x2, 6}, {0xb, 4}, {0x2, 5}, {0x3, 6}, {0x5, 4}, {0xa, 4},
                        {0x4, 4}, {0x8, 4}, {0x6, 4}, {0x3, 2}};
// Magnitudes 0..32 without the sign bit.
const Pair kMotion[33] = {{0x1, 1},  {0x1, 2},  {0x1, 3},  {0x1, 4},  {0x3, 6},  {0x5, 7},
                          {0x4, 7},  {0x3, 7},  {0xb, 9},  {0xa, 9},  {0x9, 9},  {0x11, 10},
                          {0x10, 10}, {0xf, 10}, {0xe, 10}, {0xd, 10}, {0xc, 10}, {0xb, 10},
                          {0xa, 10}, {0x9, 10}, {0x8, 10}, {0x7, 10}, {0x6, 10}, {0x5, 10},
                          {0x4, 10}, {0x7, 11}, {0x6, 11}, {0x5, 11}, {0x4, 11}, {0x3, 11},
                          {0x2, 11}, {0x3, 12}, {0x2, 12}};
const Pair kIntraMcbpc[4] = {{0x1, 1}, {0x1, 3}, {0x2, 3}, {0x3, 3}};
const Pair kInterMcbpc[2][4] = {{{0x1, 1}, {0x3, 4}, {0x2, 4}, {0x5, 6}},
                                {{0x3, 5}, {0x4, 8}, {0x3, 8}, {0x3, 7}}};
const Pair kDcLuma[13] = {{0x3, 3}, {0x3, 2}, {0x2, 2}, {0x2, 3}, {0x1, 3}, {0x1, 4}, {0x1, 5},
                          {0x1, 6}, {0x1, 7}, {0x1, 8}, {0x1, 9}, {0x1, 10}, {0x1, 11}};
const Pair kDcChroma[13] = {{0x3, 2}, {0x2, 2}, {0x1, 2}, {0x1, 3}, {0x1, 4}, {0x1, 5}, {0x1, 6},
                            {0x1, 7}, {0x1, 8}, {0x1, 9}, {0x1, 10}, {0x1, 11}, {0x1, 12}};

Code Of(const Pair& p) { return Code{p.bits, p.length}; }

}  // namespace

// The & 3 keeps any argument, negative ones included, within the four entries. Cbpy masks to 16
// entries the same way.
Code IntraMcbpc(int cbpc) { return Of(kIntraMcbpc[cbpc & 3]); }
Code InterMcbpc(bool intra, int cbpc) { return Of(kInterMcbpc[intra ? 1 : 0][cbpc & 3]); }
Code Cbpy(int cbpy) { return Of(kCbpy[cbpy & 15]); }
Code MotionMagnitude(int magnitude) {
  // Magnitudes outside 0..32 give a zero-length Code.
  return magnitude >= 0 && magnitude <= 32 ? Of(kMotion[magnitude]) : Code{};
}
Code DcSize(bool chroma, int size) {
  if (size < 0 || size > 12) return Code{};
  return Of(chroma ? kDcChroma[size] : kDcLuma[size]);
}

// Example: intra, last 0, run 0, level 28 passes the range check but was never filled, so it comes
// back with length 0. MaxLevel gives 27 there, so the first escape looks up level 28 - 27 = 1.
Code Coefficient(bool intra, bool last, int run, int level) {
  if (run < 0 || run >= kMaxRuns || level < 1 || level >= kMaxLevels) return Code{};
  return Table(intra).code[last ? 1 : 0][run][level];
}

int MaxLevel(bool intra, bool last, int run) {
  // Runs past the listed ones stay at 0. For example, intra, last 0, run 15 gives 0.
  return run >= 0 && run < kMaxRuns ? Table(intra).max_level[last ? 1 : 0][run] : 0;
}

int MaxRun(bool intra, bool last, int level) {
  // Example: inter, last 1, level 2 gives 1, since only runs 0 and 1 have two or more levels.
  // Level 4 gives -1.
  return level >= 1 && level < kMaxLevels ? Table(intra).max_run[last ? 1 : 0][level] : -1;
}

}  // namespace mpeg4
