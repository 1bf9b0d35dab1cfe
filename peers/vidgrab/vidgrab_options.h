// vidgrab's command line: "-file "…" -fmt %d -kv %d -ka %d -fr %d -va %d -cap %d -asrc "…"
// -show %d -xT %d -yT %d -xB %d -yB %d -wnd "…" -aonly %d" (pure core).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vidgrab {

// The file's container, by -fmt: 0 MPEG-2 and 2 MPEG-1 an MPEG program stream, 1 Windows
// Media 9 an ASF file, 3 Windows Media MPEG4 an AVI file.
enum class Container { kMpeg, kAsf, kAvi };

struct Options {
  std::string file;  // UTF-8
  int32_t format = 0;
  int32_t videoKbps = 0, audioKbps = 0, frameRate = 0, videoAccel = 0, capture = 0;
  std::string audioSource;
  int32_t show = 0;
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  std::string window;
  int32_t audioOnly = 0;

  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  Container FileContainer() const;
};

constexpr int32_t kMinFrameRate = 1, kMaxFrameRate = 60;
constexpr int32_t kMaxSide = 8192;  // of the region, in pixels

// Every option must be there once; the first argument may be the program's name. On failure
// *error says what is wrong.
bool ParseOptions(const std::vector<std::string>& args, Options* out, std::string* error);

}  // namespace vidgrab
