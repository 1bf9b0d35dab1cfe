// Stream formats the way the recorder's AVI files carry them, for tests that write such files:
// a BITMAPINFOHEADER for video, a WAVEFORMATEX (18 bytes, no extra data) for PCM audio. The
// audio's format bytes are the ones an ASF stream of the same sound carries too.
#pragma once
#include <cstdint>
#include <cstring>

#include "peers/avi_mux/avi_writer.h"

// RGB24 unless a compression code is given.
inline avi::StreamFormat AviVideo(int width, int height, int64_t frameTime, uint32_t compression = 0) {
  avi::StreamFormat f;
  f.video = true;
  f.frame_time = frameTime;
  f.format.assign(40, 0);
  const uint32_t v[] = {40, uint32_t(width), uint32_t(height)};
  std::memcpy(&f.format[0], v, sizeof v);
  f.format[12] = 1;   // planes
  f.format[14] = 24;  // bits
  std::memcpy(&f.format[16], &compression, 4);
  return f;
}

inline avi::StreamFormat AviPcm(uint16_t channels, uint32_t rate, uint16_t bits) {
  avi::StreamFormat f;
  f.video = false;
  f.block_align = channels * bits / 8;
  f.avg_bytes = rate * f.block_align;
  f.format.assign(18, 0);
  const uint16_t tag = 1, align = uint16_t(f.block_align);
  std::memcpy(&f.format[0], &tag, 2);
  std::memcpy(&f.format[2], &channels, 2);
  std::memcpy(&f.format[4], &rate, 4);
  std::memcpy(&f.format[8], &f.avg_bytes, 4);
  std::memcpy(&f.format[12], &align, 2);
  std::memcpy(&f.format[14], &bits, 2);
  return f;
}
