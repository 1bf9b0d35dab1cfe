// Any bytes as a Windows Media profile text: reading must fail cleanly or give a profile that
// keeps the limits the ASF writer relies on.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "peers/wmvcore/wm_profile_xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WmProfileData p;
  std::string error;
  if (!ParseWmProfile(std::string(reinterpret_cast<const char*>(data), size), &p, &error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  if (p.streams.empty() || p.streams.size() > 63) __builtin_trap();
  std::set<int> numbers;
  for (const auto& s : p.streams) {
    if (s.number < 1 || s.number > 63 || !numbers.insert(s.number).second) __builtin_trap();
    if (s.kind == WmStreamKind::kVideo &&
        (s.video.width < 1 || s.video.width > 16384 || s.video.height == 0 ||
         s.video.height < -16384 || s.video.height > 16384 || s.video.avgTimePerFrame < 0))
      __builtin_trap();
    if (s.kind == WmStreamKind::kAudio && (s.audio.channels < 1 || s.audio.samplesPerSec < 1))
      __builtin_trap();
  }
  return 0;
}
