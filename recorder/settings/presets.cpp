#include "recorder/settings/presets.h"

#include <cstring>

const std::vector<RecommendedPreset>& RecommendedPresets() {
  // The first item's text has no closing parenthesis.
  static const std::vector<RecommendedPreset> presets = {
      {"1. High Quality - Full Motion Videos (single core CPU", "MPEG-2", 6000, 256, 25},
      {"2. High Quality - Full Motion Videos (dual core CPU)", "Windows Media 9", 1200, 128, 20},
      {"3. Full Screen (single core CPU)", "MPEG-2", 8000, 256, 20},
      {"4. Full Screen (dual core CPU)", "Windows Media 9", 1200, 128, 20},
      {"5. Medium Quality - Small File Size (email, Internet broadcast)", "Windows Media 9", 300, 64,
       20},
  };
  return presets;
}

BitrateLists PresetBitrateLists(const char* format) {
  // The same lists the settings window opens with for an MPEG or a Windows Media format.
  if (std::strstr(format, "MPEG")) return InitialBitrateLists(kProtocolMpeg2);
  if (std::strstr(format, "Windows")) return InitialBitrateLists(kProtocolWindowsMedia9);
  return {};
}
