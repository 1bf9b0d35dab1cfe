// Command lines between the programs: any file names and titles the recorder puts on the lines it
// gives vidgrab and clipweld arrive whole at their option parsers (or the line is refused), and
// the parsers take any arguments at all without harm.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "peers/clipweld/clipweld_options.h"
#include "peers/vidgrab/vidgrab_options.h"
#include "recorder/engine/clipweld_command.h"
#include "recorder/engine/vidgrab_command.h"

namespace {

// Splits a command line as the C runtime does after the program name: blanks separate outside
// quotes; 2n backslashes and a quote give n backslashes and open or close the quotes, 2n+1 give n
// and a literal quote; other backslashes are literal.
std::vector<std::string> SplitArguments(const std::string& line) {
  std::vector<std::string> args;
  size_t i = 0;
  while (true) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      size_t slashes = 0;
      while (i < line.size() && line[i] == '\\') ++slashes, ++i;
      if (i < line.size() && line[i] == '"') {
        arg.append(slashes / 2, '\\');
        if (slashes % 2) arg += '"';
        else quoted = !quoted;
        ++i;
      } else {
        arg.append(slashes, '\\');
        if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) arg += line[i++];
      }
    }
    args.push_back(arg);
  }
  return args;
}

std::vector<std::string> Fields(const std::string& text, char separator, size_t count) {
  std::vector<std::string> fields(count);
  size_t at = 0;
  for (size_t f = 0; f < count && at <= text.size(); ++f) {
    const size_t end = text.find(separator, at);
    fields[f] = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return fields;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  // Raw arguments straight into both parsers.
  std::vector<std::string> raw = Fields(text, '\0', 40);
  std::string error;
  vidgrab::Options v;
  clipweld::Options c;
  vidgrab::ParseOptions(raw, &v, &error);
  clipweld::ParseOptions(raw, &c, &error);

  // Values the recorder quotes onto its command lines come back unchanged.
  const std::vector<std::string> f = Fields(text, '\x01', 4);
  ClipweldArgs ca;
  ca.output = f[0];
  ca.input1 = f[1];
  ca.input2 = f[2];
  ca.window = f[3];
  const std::string clipweldLine = ClipweldCommandLine(ca);
  if (!clipweldLine.empty()) {
    std::vector<std::string> args = SplitArguments(clipweldLine);
    args.insert(args.begin(), "clipweld.exe");
    clipweld::Options back;
    if (!clipweld::ParseOptions(args, &back, &error) || back.output != ca.output ||
        back.first != ca.input1 || back.second != ca.input2 || back.window != ca.window)
      if (!ca.output.empty() && !ca.input1.empty() && !ca.input2.empty()) __builtin_trap();
  }

  VidgrabArgs va;
  va.file = f[0];
  va.window = f[3];
  va.protocol = 1;
  va.videoBitrate = 1000;
  va.audioBitrate = 64;
  va.frameRate = 15;
  va.xRight = 320;
  va.yBottom = 240;
  const std::string vidgrabLine = VidgrabCommandLine(va);
  if (!vidgrabLine.empty() && !va.file.empty()) {
    std::vector<std::string> args = SplitArguments(vidgrabLine);
    args.insert(args.begin(), "vidgrab.exe");
    vidgrab::Options back;
    if (vidgrab::ParseOptions(args, &back, &error) && (back.file != va.file || back.window != va.window))
      __builtin_trap();
  }
  return 0;
}
