/*
 * Turns vidgrab's argument list into Options. The generic option parser reads the arguments
 * against kSpecs, and every listed option must then be present. The values are copied into a local
 * Options, which is checked for file, format, frame rate and region before it is stored.
 * FileContainer maps the checked -fmt value to a container.
 */
#include "peers/vidgrab/vidgrab_options.h"

#include "peers/common/program_options.h"

namespace vidgrab {

// -fmt 1 gives ASF and 3 gives AVI; 0, 2 and anything else give MPEG. ParseOptions rejects values
// outside 0 to 3 anyway.
Container Options::FileContainer() const {
  switch (format) {
    case 1: return Container::kAsf;
    case 3: return Container::kAvi;
    default: return Container::kMpeg;
  }
}

bool ParseOptions(const std::vector<std::string>& args, Options* out, std::string* error) {
  // The flag is false for exactly the three options read below with Text (-file, -asrc, -wnd) and
  // true for those read with Number.
  static const std::vector<peers::OptionSpec> kSpecs = {
      {"-file", false}, {"-fmt", true},  {"-kv", true},    {"-ka", true},  {"-fr", true},
      {"-va", true},    {"-cap", true},  {"-asrc", false}, {"-show", true}, {"-xT", true},
      {"-yT", true},    {"-xB", true},   {"-yB", true},    {"-wnd", false}, {"-aonly", true}};
  peers::OptionValues v;
  if (!peers::ParseOptions(args, kSpecs, &v, error)) return false;
  // Options are checked in the order of kSpecs, and only the first missing one is named in *error.
  for (const auto& s : kSpecs) {
    if (!v.Has(s.name)) {
      *error = std::string("option ") + s.name + " missing";
      return false;
    }
  }
  Options o;
  o.file = v.Text("-file");
  o.format = v.Number("-fmt");
  o.videoKbps = v.Number("-kv");
  o.audioKbps = v.Number("-ka");
  o.frameRate = v.Number("-fr");
  o.videoAccel = v.Number("-va");
  o.capture = v.Number("-cap");
  o.audioSource = v.Text("-asrc");
  o.show = v.Number("-show");
  o.left = v.Number("-xT");
  o.top = v.Number("-yT");
  o.right = v.Number("-xB");
  o.bottom = v.Number("-yB");
  o.window = v.Text("-wnd");
  o.audioOnly = v.Number("-aonly");

  if (o.file.empty()) {
    *error = "no file given (-file)";
    return false;
  }
  if (o.format < 0 || o.format > 3) {
    *error = "unknown format -fmt " + std::to_string(o.format) + " (0 to 3)";
    return false;
  }
  // Both bounds are inclusive: 1 and 60 pass, 0 and 61 fail.
  if (o.frameRate < kMinFrameRate || o.frameRate > kMaxFrameRate) {
    *error = "frame rate -fr " + std::to_string(o.frameRate) + " outside 1 to 60";
    return false;
  }
  // Differences of two int32 values may overflow int32: compare in 64 bits.
  const int64_t width = int64_t(o.right) - o.left, height = int64_t(o.bottom) - o.top;
  // With -aonly nonzero the region is not checked at all. Otherwise, for example, xT = -2147483648
  // and xB = 2147483647 give a 64-bit width of 4294967295, which fails against kMaxSide instead of
  // wrapping. Equal edges give an empty region, which is rejected.
  if (o.audioOnly == 0 && (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)) {
    *error = "region (" + std::to_string(o.left) + ", " + std::to_string(o.top) + ")-(" +
             std::to_string(o.right) + ", " + std::to_string(o.bottom) + ") is empty or too large";
    return false;
  }
  *out = o;
  // *out is written only here, so a failed parse leaves the caller's Options untouched.
  return true;
}

}  // namespace vidgrab
