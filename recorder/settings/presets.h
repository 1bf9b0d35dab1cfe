// The recommended settings: five ready combinations of format, bit rates and frame rate, offered
// in the "Vendral Recommended Settings" list and put into the settings window's lists.
#pragma once
#include <cstdint>
#include <vector>

#include "recorder/settings/settings_form.h"

struct RecommendedPreset {
  const char* item;    // the list item's text
  const char* format;  // as the format list names it
  int32_t videoBitrate, audioBitrate, frameRate;  // kbit/s, kbit/s, fps
};

// The five presets in list order.
const std::vector<RecommendedPreset>& RecommendedPresets();

// The bit-rate lists a preset fills for its format: the MPEG lists for a name with "MPEG" in it,
// the Windows Media lists (to 6000 kbit/s) for one with "Windows", empty lists otherwise.
BitrateLists PresetBitrateLists(const char* format);
