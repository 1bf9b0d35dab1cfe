// Runs ffmpeg and ffprobe on bytes for the core tests: the input goes to a temporary file, the
// tool writes its output to another, which comes back as bytes. The tools are Linux programs:
// a Windows build of the tests (the shipped 32-bit form) has none and skips what needs them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testing_ffmpeg {

// A fresh folder under the system's temporary folder, removed with all it holds; path() is empty
// when none could be made.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

bool Installed();       // ffmpeg
bool ProbeInstalled();  // ffprobe
// ffmpeg -nostdin -v error <input_options> -i <input> <output_options> -y <output>.
// False (with *why) when ffmpeg fails or writes nothing.
bool Run(const std::vector<uint8_t>& input, const std::string& input_options,
         const std::string& output_options, std::vector<uint8_t>* output, std::string* why);

}  // namespace testing_ffmpeg
