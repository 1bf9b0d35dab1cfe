#include "tests/core/ffmpeg_run.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace testing_ffmpeg {

bool Installed() { return std::system("ffmpeg -version >/dev/null 2>&1") == 0; }

bool Run(const std::vector<uint8_t>& input, const std::string& input_options,
         const std::string& output_options, std::vector<uint8_t>* output, std::string* why) {
  output->clear();
  char dir[] = "/tmp/ffmpeg-run-XXXXXX";
  if (!mkdtemp(dir)) {
    *why = "no temporary folder";
    return false;
  }
  const std::string in = std::string(dir) + "/in", out = std::string(dir) + "/out",
                    log = std::string(dir) + "/log.txt";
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
  std::remove(in.c_str());
  std::remove(out.c_str());
  std::remove(log.c_str());
  rmdir(dir);
  if (rc != 0 && why->empty()) *why = "ffmpeg failed";
  return rc == 0 && !output->empty();
}

}  // namespace testing_ffmpeg
