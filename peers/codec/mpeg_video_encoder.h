// The MPEG-1 / MPEG-2 video encoder of the stand-ins (pure core): I and P pictures, no B
// pictures (so pictures leave in the order they came). A key picture (sequence header, closed
// GOP, I picture) starts every group; P pictures predict from the picture before with motion
// vectors found by a small search around the neighbours' and the last picture's vectors, and
// skip the macroblocks that did not change, which is most of a screen recording. One
// quantiser a picture, chosen by a rate control that steers the stream to the target rate.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "peers/codec/mpeg2_tables.h"
#include "peers/codec/rate_control.h"
#include "peers/codec/yuv_picture.h"

namespace mpeg {

struct VideoEncoderConfig {
  int width = 0, height = 0;
  FrameRateCode rate;     // the rate the sequence header announces
  uint32_t bit_rate = 0;  // target, bit/s
  bool mpeg1 = false;     // ISO/IEC 11172-2 instead of 13818-2
  int gop = 30;           // pictures from one key picture to the next (1: intra only)
};

// MPEG-1 codes only the rates 23.976 to 60; a slower source is coded at a multiple of its
// rate, each picture followed by repeat - 1 copies (skipped pictures that cost a few bytes).
struct Mpeg1Rate {
  FrameRateCode code;
  int repeat = 1;
};
Mpeg1Rate ChooseMpeg1Rate(int64_t frame_time_100ns);

struct PictureStats {
  bool key = false;
  int q = 0;
  size_t bytes = 0;
  int intra = 0, inter = 0, skipped = 0;  // macroblocks by kind
};

class VideoEncoder {
 public:
  bool Configure(const VideoEncoderConfig& config);
  const VideoEncoderConfig& Config() const { return config_; }

  // Codes the next picture; a key picture at the start of a group or when force_key.
  PictureStats Encode(const YuvPicture& source, bool force_key, std::vector<uint8_t>* out);
  // The same, keeping the picture's planes instead of a copy of them: *source gets planes of
  // the same size in exchange, whose samples the caller's next frame overwrites.
  PictureStats EncodeTaking(YuvPicture* source, bool force_key, std::vector<uint8_t>* out);
  // The previous picture once more: a P picture of skipped macroblocks (a key picture when a
  // group starts). Nothing before the first picture.
  PictureStats Repeat(std::vector<uint8_t>* out);

  int64_t Pictures() const { return pictures_; }
  // The bytes a coded picture can take at most (headers included).
  size_t MaxPictureBytes() const;

 private:
  struct Mv {
    int x = 0, y = 0;  // half samples
  };
  // Encode but for keeping the source.
  PictureStats CodeNext(const YuvPicture& source, bool force_key, std::vector<uint8_t>* out);
  void WriteHeaders(bool key, int temporal_reference, std::vector<uint8_t>* out) const;
  size_t CodePicture(const YuvPicture* source, bool key, double quantiser, std::vector<uint8_t>* out,
                     PictureStats* stats);
  double ChooseQuantiser(bool key) const;

  VideoEncoderConfig config_;
  int mb_width_ = 0, mb_height_ = 0;
  YuvPicture reference_, current_;
  YuvPicture previous_source_;     // the last picture coded, as it came
  bool have_previous_source_ = false;
  std::vector<int> mb_quantiser_;  // the quantiser each macroblock's reference was coded at
  std::vector<Mv> vectors_, previous_vectors_;
  int64_t pictures_ = 0;
  int gop_position_ = 0;
  bool have_reference_ = false;

  GopRateControl rate_;
  double last_q_ = 0;  // of the last picture coded
};

}  // namespace mpeg
