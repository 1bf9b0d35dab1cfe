#include "peers/mpeg/video_coding.h"

#include <algorithm>
#include <cmath>

namespace mpeg {

namespace {
// A key picture at least this often, so that a damaged or cut file resumes quickly.
constexpr double kKeyInterval = 2.0;
}  // namespace

VideoCoding ChooseVideoCoding(int width, int height, int64_t frame_time_100ns, uint32_t bit_rate, bool mpeg1) {
  VideoCoding c;
  c.config.width = width;
  c.config.height = height;
  c.config.mpeg1 = mpeg1;
  if (mpeg1) {
    const Mpeg1Rate rate = ChooseMpeg1Rate(frame_time_100ns);
    c.config.rate = rate.code;
    c.repeat = rate.repeat;
  } else {
    c.config.rate = ChooseFrameRate(frame_time_100ns);
  }
  c.config.bit_rate = bit_rate;
  const double fps = static_cast<double>(c.config.rate.num) / c.config.rate.den;
  c.config.gop = std::max(1, static_cast<int>(std::floor(fps * kKeyInterval)));
  return c;
}

}  // namespace mpeg
