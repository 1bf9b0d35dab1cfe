// The encoders of the stand-ins on a raw clip, for bench/encode.sh: reads yuv420p frames,
// encodes them as the stand-in filters do (I and P pictures, a key picture every 2 s, the
// target rate) and writes the elementary stream. Prints the frames and the CPU seconds the
// encoding took on this thread (one core). Builds for Windows (bench/encode.sh) and natively
// (bench/profile.sh, which profiles the encoders and compares their bytes between revisions).
// Usage: bench_encode FORMAT IN.yuv WIDTH HEIGHT FPS KBIT/S OUT [RGB_BITS]
//   FORMAT: mpeg2, mpeg1, mpeg4. RGB_BITS (24 or 32): each frame is first made a bottom-up RGB
//   DIB of that depth (not timed), and the timing includes its conversion, as the filters get
//   their frames from the capture.
#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "peers/codec/mpeg4_video.h"
#include "peers/codec/mpeg_video_encoder.h"

namespace {

double ThreadSeconds() {
#ifndef _WIN32
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
#else
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  auto seconds = [](const FILETIME& t) {
    return (static_cast<double>(t.dwHighDateTime) * 4294967296.0 + t.dwLowDateTime) / 1e7;
  };
  return seconds(kernel) + seconds(user);
#endif
}

// One raw frame into a picture's padded planes (the padding repeats the last row and column).
void Load(const std::vector<uint8_t>& raw, int w, int h, mpeg::YuvPicture* p) {
  auto plane = [](const uint8_t* src, int sw, int sh, uint8_t* dst, int stride, int dh) {
    for (int y = 0; y < dh; ++y) {
      const uint8_t* row = src + static_cast<size_t>(std::min(y, sh - 1)) * sw;
      std::memcpy(dst + static_cast<size_t>(y) * stride, row, static_cast<size_t>(sw));
      std::memset(dst + static_cast<size_t>(y) * stride + sw, row[sw - 1], static_cast<size_t>(stride - sw));
    }
  };
  const uint8_t* y = raw.data();
  const uint8_t* u = y + static_cast<size_t>(w) * h;
  const uint8_t* v = u + static_cast<size_t>(w / 2) * (h / 2);
  plane(y, w, h, p->y.data(), p->luma_stride, p->mb_height * 16);
  plane(u, w / 2, h / 2, p->cb.data(), p->chroma_stride, p->mb_height * 8);
  plane(v, w / 2, h / 2, p->cr.data(), p->chroma_stride, p->mb_height * 8);
}

// A yuv420p frame as a bottom-up DIB of bytes_per_pixel (B, G, R[, 0xFF]), BT.601 studio range.
void ToRgb(const std::vector<uint8_t>& raw, int w, int h, int bytes_per_pixel, std::vector<uint8_t>* dib) {
  const size_t stride = (static_cast<size_t>(w) * bytes_per_pixel + 3) / 4 * 4;
  dib->assign(stride * h, 0);
  const uint8_t* yp = raw.data();
  const uint8_t* up = yp + static_cast<size_t>(w) * h;
  const uint8_t* vp = up + static_cast<size_t>(w / 2) * (h / 2);
  auto clip = [](double v) { return static_cast<uint8_t>(std::min(255.0, std::max(0.0, std::round(v)))); };
  for (int y = 0; y < h; ++y) {
    uint8_t* row = dib->data() + stride * (h - 1 - y);
    for (int x = 0; x < w; ++x) {
      const size_t c = static_cast<size_t>(std::min(y / 2, h / 2 - 1)) * (w / 2) + std::min(x / 2, w / 2 - 1);
      const double l = 1.164 * (yp[static_cast<size_t>(y) * w + x] - 16), u = up[c] - 128.0, v = vp[c] - 128.0;
      uint8_t* p = row + static_cast<size_t>(x) * bytes_per_pixel;
      p[0] = clip(l + 2.018 * u);
      p[1] = clip(l - 0.391 * u - 0.813 * v);
      p[2] = clip(l + 1.596 * v);
      if (bytes_per_pixel == 4) p[3] = 0xFF;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 8 && argc != 9) {
    std::fprintf(stderr, "usage: bench_encode FORMAT IN.yuv WIDTH HEIGHT FPS KBIT/S OUT [RGB_BITS]\n");
    return 2;
  }
  const std::string format = argv[1];
  const int w = std::atoi(argv[3]), h = std::atoi(argv[4]), fps = std::atoi(argv[5]);
  const long kbps = std::atol(argv[6]);
  const int rgb_bits = argc > 8 ? std::atoi(argv[8]) : 0;
  FILE* in = std::fopen(argv[2], "rb");
  FILE* out = std::fopen(argv[7], "wb");
  if (!in || !out || w <= 0 || h <= 0 || fps <= 0 || (format != "mpeg2" && format != "mpeg1" && format != "mpeg4") ||
      (rgb_bits != 0 && rgb_bits != 24 && rgb_bits != 32)) {
    std::fprintf(stderr, "bench_encode: bad arguments or files\n");
    return 2;
  }
  mpeg::VideoEncoderConfig config;
  config.width = w;
  config.height = h;
  config.mpeg1 = format == "mpeg1";
  int repeat = 1;
  if (config.mpeg1) {
    const mpeg::Mpeg1Rate rate = mpeg::ChooseMpeg1Rate(10000000 / fps);
    config.rate = rate.code;
    repeat = rate.repeat;
  } else {
    config.rate = mpeg::ChooseFrameRate(10000000 / fps);
  }
  config.bit_rate = static_cast<uint32_t>(kbps * 1000);
  config.gop = 2 * fps * repeat;
  mpeg::VideoEncoder encoder;
  // The Windows Media stand-ins' MPEG-4 Part 2 encoder, set up as they set it up.
  mpeg4::VideoEncoder mpeg4_encoder;
  mpeg4::EncoderSettings mpeg4_settings;
  mpeg4_settings.width = w;
  mpeg4_settings.height = h;
  mpeg4_settings.time_resolution = fps;
  mpeg4_settings.bit_rate = static_cast<uint32_t>(kbps * 1000);
  mpeg4_settings.key_interval = 2 * fps;
  const bool mpeg4 = format == "mpeg4";
  mpeg::YuvPicture picture;
  if (!(mpeg4 ? mpeg4_encoder.Open(mpeg4_settings) : encoder.Configure(config)) || !picture.Allocate(w, h))
    return 1;
  std::vector<uint8_t> raw(static_cast<size_t>(w) * h * 3 / 2), coded, dib;
  long frames = 0;
  double cpu = 0;
  while (std::fread(raw.data(), 1, raw.size(), in) == raw.size()) {
    if (rgb_bits)
      ToRgb(raw, w, h, rgb_bits / 8, &dib);
    else
      Load(raw, w, h, &picture);
    coded.clear();
    const double t0 = ThreadSeconds();
    if (rgb_bits)
      mpeg::RgbToYuv420(dib.data(), static_cast<int>(dib.size() / h), rgb_bits / 8, true, &picture);
    if (mpeg4) {
      mpeg4_encoder.Encode(picture, false, &coded);
    } else {
      encoder.Encode(picture, false, &coded);
      for (int r = 1; r < repeat; ++r) encoder.Repeat(&coded);
    }
    cpu += ThreadSeconds() - t0;
    std::fwrite(coded.data(), 1, coded.size(), out);
    ++frames;
  }
  std::fclose(in);
  std::fclose(out);
  std::printf("frames=%ld cpu=%.3f\n", frames, cpu);
  return 0;
}
