/*
 * Runs the ffmpeg program on a byte stream through files in a fresh /tmp folder and measures
 * decoded planes by PSNR. FfmpegDecodeToYuv writes the input, runs ffmpeg to raw yuv420p, reads
 * back the output and the error log, then deletes all three files and the folder.
 */
#include "tests/core/ffmpeg_decode.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

bool HaveFfmpeg() { return std::system("ffmpeg -version >/dev/null 2>&1") == 0; }

bool FfmpegDecodeToYuv(const std::vector<uint8_t>& stream, const std::string& format,
                       std::vector<uint8_t>* yuv, std::string* why) {
  // mkdtemp replaces the trailing XXXXXX in place, so the template must be a writable array, not a
  // string literal.
  char dir[] = "/tmp/ffmpeg-decode-XXXXXX";
  if (!mkdtemp(dir)) {
    *why = "no temporary folder";
    return false;
  }
  const std::string in = std::string(dir) + "/in.bin", out = std::string(dir) + "/out.yuv",
                    log = std::string(dir) + "/log.txt";
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(stream.data()),
                                             static_cast<std::streamsize>(stream.size()));
  const std::string command = "ffmpeg -nostdin -v error -f " + format + " -i " + in +
                              " -f rawvideo -pix_fmt yuv420p -y " + out + " 2>" + log;
  const int rc = std::system(command.c_str());
  std::ifstream f(out, std::ios::binary);
  yuv->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  std::ifstream l(log);
  *why = std::string(std::istreambuf_iterator<char>(l), std::istreambuf_iterator<char>());
  std::remove(in.c_str());
  std::remove(out.c_str());
  std::remove(log.c_str());
  rmdir(dir);
  if (rc != 0 && why->empty()) *why = "ffmpeg failed";
  // Success needs both a zero exit status and an empty log, because -v error writes only errors;
  // yuv may still hold partial output when this returns false.
  return rc == 0 && why->empty();
}

double PlanePsnr(const uint8_t* a, int stride_a, const uint8_t* b, int stride_b, int w, int h) {
  double sum = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double d = static_cast<double>(a[static_cast<size_t>(y) * stride_a + x]) -
                       b[static_cast<size_t>(y) * stride_b + x];
      sum += d * d;
    }
  // Identical planes give a zero sum, so 99 is returned instead of dividing by zero.
  if (sum == 0) return 99;
  // Example: if every sample differs by 1, sum equals w*h and the result is 10*log10(65025), about
  // 48.1 dB.
  return 10 * std::log10(255.0 * 255.0 * w * h / sum);
}
