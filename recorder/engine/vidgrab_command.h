// The command line handed to the outside recorder vidgrab.
#pragma once
#include <cstdint>
#include <string>

struct VidgrabArgs {
  std::string file;  // the current file, ANSI path
  int32_t protocol = 0, videoBitrate = 0, audioBitrate = 0, frameRate = 0, videoAccel = 0;
  int32_t xLeft = 0, yTop = 0, xRight = 0, yBottom = 0;
  std::string window;  // the panel's title
  int32_t audioOnly = 0;
};

// "-file "…" -fmt … -aonly …". Empty when a value cannot be carried (a zero byte, a line break).
std::string VidgrabCommandLine(const VidgrabArgs& a);
