// An MPEG-2 video (ISO/IEC 13818-2) encoder of intra pictures only (pure core): every picture
// is an I picture in a closed GOP of its own behind a repeated sequence header, coded with one
// quantiser per picture, DCT, zigzag scan and the standard VLC tables. Simple, and any frame
// can be repeated or cut out without touching its neighbours.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "peers/codec/bit_writer.h"
#include "peers/codec/mpeg2_tables.h"
#include "peers/codec/yuv_picture.h"

namespace mpeg {

// Start codes of the video stream's headers (after 00 00 01), shared by both encoders.
constexpr uint8_t kSequenceHeaderCode = 0xB3;
constexpr uint8_t kExtensionCode = 0xB5;
constexpr uint8_t kGroupCode = 0xB8;
constexpr uint8_t kPictureCode = 0x00;

struct SequenceInfo {
  int width = 0, height = 0;
  FrameRateCode rate;
  uint32_t bit_rate = 0;  // bit/s, as the header announces it (0: the largest value)
};

// The intra quantiser matrix the sequence header loads (raster order): flat, which keeps the
// sharp edges of screen content; 8 at DC as the standard requires.
const uint8_t* IntraMatrix();

// Sequence header, sequence extension and a closed GOP header with the time code of
// frame_index at the sequence's rate.
void WriteSequenceAndGop(const SequenceInfo& info, int64_t frame_index, std::vector<uint8_t>* out);

// The quantised levels of one 8 x 8 block: the DC level (0..255, 8-bit precision) and the AC
// levels in raster order (ac[0] unused), each within -2047..2047.
struct BlockLevels {
  int dc = 0;
  int16_t ac[64] = {};
};

// The factors that turn fast-DCT outputs into levels at quantiser_scale_code q (1..31), with
// the largest level each position may take.
struct Quantiser {
  explicit Quantiser(int q);
  int q;
  float factor[64];
  int max_level[64];
};
// DCT and quantisation of one block of samples.
void QuantiseIntraBlock(const uint8_t* src, int stride, const Quantiser& quantiser, BlockLevels* out);
// What a decoder reconstructs from the levels (dequantisation with saturation and mismatch
// control, inverse DCT from the definition, rounding and clipping).
void ReconstructIntraBlock(const BlockLevels& levels, int q, uint8_t* dst, int stride);

// Writes a picture macroblock by macroblock: the picture header and coding extension, one
// slice per macroblock row, each macroblock intra with its six blocks (Y0 Y1 Y2 Y3 Cb Cr).
class IntraPictureWriter {
 public:
  IntraPictureWriter(std::vector<uint8_t>* out, int mb_width, int mb_height, int q);
  // blocks[0..3] luma, [4] Cb, [5] Cr; macroblocks in raster order.
  void Macroblock(const BlockLevels blocks[6]);
  // Pads the last slice to a byte boundary.
  void Finish();

 private:
  void Block(const BlockLevels& b, bool chroma, int* predictor);
  BitWriter bits_;
  int mb_width_, mb_height_, q_;
  int count_ = 0;
  int dc_pred_[3] = {128, 128, 128};
};

// Codes a whole picture at quantiser q. Returns the bytes appended.
size_t WriteIntraPicture(const YuvPicture& picture, int q, std::vector<uint8_t>* out);

// An upper bound of the bytes WriteSequenceAndGop plus WriteIntraPicture append.
size_t MaxCodedFrameSize(int width, int height);

}  // namespace mpeg
