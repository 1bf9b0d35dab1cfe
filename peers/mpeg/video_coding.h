// How the MPEG stand-ins code a source of one frame time (pure core): the standard, the rate
// the sequence header announces, a key picture every 2 seconds, and how many coded pictures
// each source frame makes (MPEG-1 codes rates below 24 fps as a multiple of themselves). The
// "MainConcept MPEG-2 Video Encoder" stand-in and vidgrab's MPEG files code alike.
#pragma once
#include <cstdint>

#include "peers/codec/mpeg_video_encoder.h"

namespace mpeg {

struct VideoCoding {
  VideoEncoderConfig config;
  int repeat = 1;  // coded pictures per source frame
  // 100-ns units of one coded picture.
  double PictureTime() const { return 1e7 * config.rate.den / config.rate.num; }
};

VideoCoding ChooseVideoCoding(int width, int height, int64_t frame_time_100ns, uint32_t bit_rate, bool mpeg1);

}  // namespace mpeg
