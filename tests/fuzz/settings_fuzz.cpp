// Any bytes as Settings.ini: parsing must stay within the record, and what it formats back must
// parse to the same record.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "recorder/settings/settings_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SettingsRecord s;
  ApplySettingsText(std::string_view(reinterpret_cast<const char*>(data), size), s);
  if (!memchr(s.recordingFolder, 0, sizeof s.recordingFolder) ||
      !memchr(s.audioSource, 0, sizeof s.audioSource) ||
      !memchr(s.audioInput, 0, sizeof s.audioInput) ||
      !memchr(s.audioOutput, 0, sizeof s.audioOutput))
    __builtin_trap();
  // Line breaks inside a value cannot come from a parsed line, so the record round-trips.
  SettingsRecord back;
  ApplySettingsText(FormatSettingsText(s), back);
  s.videoMessage = back.videoMessage = 0;
  if (!SettingsEqual(s, back)) __builtin_trap();
  return 0;
}
