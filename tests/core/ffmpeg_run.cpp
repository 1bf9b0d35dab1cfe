/*
 * Supplies self-deleting temporary folders and runs ffmpeg on bytes through files. Run makes a
 * ScratchFolder, writes the input into it, runs ffmpeg with the caller's option strings, reads
 * back the output file and the error log, and the folder's destructor then removes everything.
 */
#include "tests/core/ffmpeg_run.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace testing_ffmpeg {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  // With no temporary folder path_ stays empty, which Run and other callers check.
  if (error) return;
  std::random_device random;
  // A random name can clash with an existing folder, making create_directory return false; after
  // 100 failed tries path_ is left empty.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = base / ("tavlo-test-" + std::to_string(random()));
    if (fs::create_directory(candidate, error)) {
      path_ = candidate.string();
      return;
    }
  }
}

ScratchFolder::~ScratchFolder() {
  std::error_code error;
  if (!path_.empty()) fs::remove_all(path_, error);
}

namespace {
bool Runs(const char* tool) {
#ifdef _WIN32
  (void)tool;
  return false;
#else
  return std::system((std::string(tool) + " -version >/dev/null 2>&1").c_str()) == 0;
#endif
}
}  // namespace

bool Installed() { return Runs("ffmpeg"); }
bool ProbeInstalled() { return Runs("ffprobe"); }

bool Run(const std::vector<uint8_t>& input, const std::string& input_options,
         const std::string& output_options, std::vector<uint8_t>* output, std::string* why) {
  output->clear();
  ScratchFolder dir;
  if (dir.path().empty()) {
    *why = "no temporary folder";
    return false;
  }
  const std::string in = dir.path() + "/in", out = dir.path() + "/out", log = dir.path() + "/log.txt";
  std::ofstream(in, std::ios::binary)
      .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
  const std::string command = "ffmpeg -nostdin -v error " + input_options + " -i " + in + " " +
                              output_options + " -y " + out + " 2>" + log;
  const int rc = std::system(command.c_str());
  {
    std::ifstream f(out, std::ios::binary);
    output->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    std::ifstream l(log);
    *why = std::string(std::istreambuf_iterator<char>(l), std::istreambuf_iterator<char>());
  }
  if (rc != 0 && why->empty()) *why = "ffmpeg failed";
  // Unlike FfmpegDecodeToYuv, log text alone does not fail the run; a zero exit with no output
  // still returns false, and why may then be empty.
  return rc == 0 && !output->empty();
}

}  // namespace testing_ffmpeg
