/*
 * Wraps a VideoEncoder for frames that an RgbSource describes. Open checks the source, sizes the
 * 4:2:0 picture and turns frame_time into the encoder's time base, bit rate and key interval.
 * Encode converts each frame into picture_ and hands it to EncodeTaking. Once a picture is coded,
 * EncodeTaking swaps its planes into the encoder's previous picture, so picture_ is refilled on
 * every call. Repeat forwards to the encoder's picture that repeats the last one.
 */
#include "peers/codec/mpeg4_rgb_encoder.h"

#include <algorithm>
#include <cmath>

namespace mpeg4 {

namespace {
constexpr int64_t kSecond = 10000000;  // 100-ns units
}

bool RgbEncoder::Open(const RgbSource& source) {
  const bool planar = source.bits_per_pixel == 12;
  if ((source.bits_per_pixel != 24 && source.bits_per_pixel != 32 && !planar) ||
      (planar && mpeg::I420Bytes(source.width, source.height) == 0) || source.frame_time <= 0 ||
      source.frame_time > 10 * kSecond || !picture_.Allocate(source.width, source.height))
    return false;
  source_ = source;
  // Whole frame rates count in frames; others in milliseconds.
  EncoderSettings s;
  s.width = source.width;
  s.height = source.height;
  const double fps = static_cast<double>(kSecond) / source.frame_time;
  // Example: a frame_time of 400000 gives 25.0 fps, so 25 ticks a second and 1 per frame. A
  // frame_time of 333667 gives 29.97, so 1000 ticks a second and 33 per frame.
  if (std::fabs(fps - std::lround(fps)) < 0.001 && std::lround(fps) >= 1) {
    s.time_resolution = static_cast<int>(std::lround(fps));
    s.ticks_per_frame = 1;
  } else {
    s.time_resolution = 1000;
    s.ticks_per_frame = static_cast<int>(std::max<int64_t>(1, source.frame_time / 10000));
  }
  s.bit_rate = source.bit_rate ? source.bit_rate : 1000000;
  // This is two seconds of frames, for example 50 at 25 fps. A frame time above 2 s divides to 0,
  // which is raised to 1.
  s.key_interval = static_cast<int>(std::max<int64_t>(1, 2 * kSecond / source.frame_time));
  if (source.max_key_interval > 0) s.key_interval = std::min(s.key_interval, source.max_key_interval);
  return encoder_.Open(s);
}

size_t RgbEncoder::FrameBytes() const {
  return mpeg::FrameBytes(source_.width, source_.height, source_.bits_per_pixel);
}

bool RgbEncoder::Encode(const uint8_t* rgb, size_t bytes, std::vector<uint8_t>* out, bool* key) {
  out->clear();
  if (!rgb || bytes < FrameBytes()) return false;
  if (source_.bits_per_pixel == 12) {
    mpeg::I420ToYuv420(rgb, bytes, &picture_);
  } else {
    // The row length in bytes, taken as FrameBytes spread evenly over height rows.
    const int stride = static_cast<int>(FrameBytes() / static_cast<size_t>(source_.height));
    mpeg::RgbToYuv420(rgb, stride, source_.bits_per_pixel / 8, source_.bottom_up, &picture_);
  }
  *key = encoder_.EncodeTaking(&picture_, false, out).key;
  return !out->empty();
}

bool RgbEncoder::Repeat(std::vector<uint8_t>* out) {
  out->clear();
  // The encoder writes nothing before its first picture, so this returns false then.
  encoder_.Repeat(out);
  return !out->empty();
}

}  // namespace mpeg4
