// An MPEG-4 Part 2 (ISO/IEC 14496-2) Simple Profile video encoder (pure core): I and P VOPs of
// rectangular 4:2:0 pictures, H.263 quantisation, intra DC prediction, half-sample motion
// compensation with a small predictive search, not-coded (skipped) macroblocks where a block
// of the picture did not change, flat areas that change shade kept exact, a key frame at a
// fixed interval and an I-VOP (also a key frame) wherever the picture changed all over, and
// rate control towards a bit rate. Each key frame repeats the stream headers, so a file cut
// or joined at a key frame decodes from there.
#pragma once
#include <cstdint>
#include <vector>

#include "peers/codec/yuv_picture.h"
#include "peers/codec/rate_control.h"

namespace mpeg {
class BitWriter;
}

namespace mpeg4 {

struct EncoderSettings {
  int width = 0, height = 0;      // pixels, up to 4096 x 2800
  int time_resolution = 30;       // VOP time ticks per second (1..65535)
  int ticks_per_frame = 1;        // ticks between pictures
  uint32_t bit_rate = 1000000;    // bit/s
  int key_interval = 60;          // pictures from one key frame to the next (>= 1)
};

struct EncodedPicture {
  bool key = false;      // an I-VOP: at the key interval or where the picture changed all over
  int quantiser = 0;
  int skipped = 0;       // macroblocks not coded
  int intra_blocks = 0;  // intra macroblocks (all of them in a key frame)
};

class VideoEncoder {
 public:
  // False when the settings are out of range.
  bool Open(const EncoderSettings& settings);
  // Visual object sequence, visual object and video object layer headers: what a container
  // gives the decoder ahead of the pictures (codec private data).
  const std::vector<uint8_t>& Headers() const { return headers_; }
  // Codes the next picture (of the opened size) and appends it to out; force_key makes it a
  // key frame whatever the interval says.
  EncodedPicture Encode(const mpeg::YuvPicture& picture, bool force_key, std::vector<uint8_t>* out);
  // The same, keeping the picture's planes instead of a copy of them: *picture gets planes of
  // the same size in exchange, whose samples the caller's next frame overwrites.
  EncodedPicture EncodeTaking(mpeg::YuvPicture* picture, bool force_key, std::vector<uint8_t>* out);
  // Appends a P picture that repeats the previous one (every macroblock not coded): what a
  // frame time without a new frame gets. Nothing before the first picture.
  EncodedPicture Repeat(std::vector<uint8_t>* out);

  const EncoderSettings& Settings() const { return settings_; }
  // What a decoder holds after the latest picture.
  const mpeg::YuvPicture& Reconstruction() const { return reference_; }
  uint64_t Pictures() const { return pictures_; }

 private:
  struct Vector {
    int x = 0, y = 0;  // half samples
  };
  // Encode but for keeping the picture (quantiser 0: nothing coded).
  EncodedPicture CodeNext(const mpeg::YuvPicture& picture, bool force_key, std::vector<uint8_t>* out);
  void WriteHeaders();
  void WriteVopHeader(mpeg::BitWriter& bits, bool intra, int q) const;
  void Advance(bool intra);
  // Whether the picture looks changed all over at quantiser q (cheap: no motion search).
  bool LooksLikeCut(const mpeg::YuvPicture& picture, int q) const;
  // cut (P-VOPs only; may be null): stop after the top quarter and set *cut when nearly all
  // of it was coded intra, clear it and go on otherwise.
  EncodedPicture CodePicture(const mpeg::YuvPicture& picture, bool intra, int q,
                             std::vector<uint8_t>* out, bool* cut);

  EncoderSettings settings_;
  std::vector<uint8_t> headers_;
  int time_bits_ = 1;
  mpeg::YuvPicture reference_, work_;  // the decoder's last picture; the one being coded
  std::vector<Vector> vectors_, previous_vectors_;
  mpeg::YuvPicture previous_;  // the last picture coded, as it came
  bool have_previous_ = false;
  // The quantiser each macroblock of the reference was coded at; the picture being coded's.
  std::vector<int> mb_quantiser_, work_quantiser_;
  mpeg::GopRateControl rate_;
  uint64_t pictures_ = 0;
  int last_q_ = 2;
  uint64_t first_macroblock_bit_ = 0;  // of the picture last coded, from its start
  int64_t last_seconds_ = 0;
  int since_key_ = 0;
  bool open_ = false;
};

}  // namespace mpeg4
