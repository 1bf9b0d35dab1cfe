// clipweld's command line: " -o "…" -i1 "…" -i2 "…" -a %d -pos %d -w "…"" (pure core).
#pragma once
#include <string>
#include <vector>

namespace clipweld {

struct Options {
  std::string output, first, second;  // UTF-8 paths
  bool keepAudio = true;              // -a 1; -a 0 writes the video streams only
  std::string window;                 // -w: the caller's window title (not used)
};

// -o, -i1 and -i2 are needed; -a (0 or 1, default 1), -pos (0 only: the second input is
// appended) and -w may be left out. The first argument may be the program's name.
bool ParseOptions(const std::vector<std::string>& args, Options* out, std::string* error);

}  // namespace clipweld
