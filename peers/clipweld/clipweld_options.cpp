/*
 * Turns the argument list into Options. The shared parser reads the six flags, then -o, -i1 and
 * -i2 must be non-empty, -a must be 0 or 1, and -pos must be 0.
 */
#include "peers/clipweld/clipweld_options.h"

#include "peers/common/program_options.h"

namespace clipweld {

bool ParseOptions(const std::vector<std::string>& args, Options* out, std::string* error) {
  static const std::vector<peers::OptionSpec> kSpecs = {
      {"-o", false}, {"-i1", false}, {"-i2", false}, {"-a", true}, {"-pos", true}, {"-w", false}};
  peers::OptionValues v;
  if (!peers::ParseOptions(args, kSpecs, &v, error)) return false;
  for (const char* needed : {"-o", "-i1", "-i2"}) {
    if (v.Text(needed).empty()) {
      *error = std::string("option ") + needed + " missing or empty";
      return false;
    }
  }
  const int32_t audio = v.Number("-a", 1);
  if (audio != 0 && audio != 1) {
    *error = "-a " + std::to_string(audio) + ": 0 or 1";
    return false;
  }
  if (v.Number("-pos", 0) != 0) {
    *error = "-pos " + v.Text("-pos") + ": only 0 (append the second input) is supported";
    return false;
  }
  // Options are filled in a local copy, so *out stays untouched when any check above fails.
  Options o;
  o.output = v.Text("-o");
  o.first = v.Text("-i1");
  o.second = v.Text("-i2");
  o.keepAudio = audio == 1;
  o.window = v.Text("-w");
  *out = o;
  return true;
}

}  // namespace clipweld
