// MPEG-4 video from the RGB (or planar YUV) frames of a DirectShow video pin (pure core):
// converts each frame to 4:2:0 and codes it, and repeats the previous picture for frame times
// the source left out. Used by the ASF writer and the "Microsoft MPEG-4 Video Codec V3" stand-ins.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "peers/codec/mpeg4_video.h"
#include "peers/codec/yuv_picture.h"

namespace mpeg4 {

// Four-character codes the files carry: both map to MPEG-4 Part 2 in ffmpeg and in
// GStreamer's RIFF/ASF readers (and so in avdec_mpeg4). ASF gets Microsoft's ISO MPEG-4 code,
// AVI the one of the most widespread MPEG-4 codec.
constexpr uint32_t kFourCcM4S2 = 0x3253344D;  // 'M','4','S','2'
constexpr uint32_t kFourCcXvid = 0x44495658;  // 'X','V','I','D'

struct RgbSource {
  int width = 0, height = 0;  // height positive; bottom_up says the row order
  int bits_per_pixel = 24;    // 24 or 32 (B, G, R[, unused]); 12: planar 4:2:0 (I420, even sizes)
  bool bottom_up = true;
  int64_t frame_time = 0;     // 100-ns units per frame (> 0)
  uint32_t bit_rate = 0;      // bit/s
  int max_key_interval = 0;   // frames between key frames at most (0: no limit but the 2 s)
};

class RgbEncoder {
 public:
  // Key frames at least every 2 s. False for sizes or rates the encoder refuses.
  bool Open(const RgbSource& source);
  const std::vector<uint8_t>& Headers() const { return encoder_.Headers(); }
  // Bytes of one frame (RGB rows padded to four bytes).
  size_t FrameBytes() const;
  // Replaces out with the coded frame; false when the frame is short.
  bool Encode(const uint8_t* rgb, size_t bytes, std::vector<uint8_t>* out, bool* key);
  // Replaces out with a picture that shows the previous one again (every macroblock skipped);
  // false before the first frame.
  bool Repeat(std::vector<uint8_t>* out);
  uint64_t Pictures() const { return encoder_.Pictures(); }

 private:
  RgbSource source_;
  VideoEncoder encoder_;
  mpeg::YuvPicture picture_;
};

}  // namespace mpeg4
