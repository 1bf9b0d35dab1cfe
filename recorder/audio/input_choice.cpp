#include "recorder/audio/input_choice.h"

namespace audio {

namespace {
// Tried in this order; any one of them marks a line that hears playback.
const char* const kPlaybackWords[] = {"stereo mix", "stereomix", "wave out",
                                      "waveout",    "what you",  "master volume"};
}  // namespace

bool HearsPlayback(const std::string& lineName) {
  std::string lower = lineName;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const char* word : kPlaybackWords)
    if (lower.find(word) != std::string::npos) return true;
  return false;
}

int ProposedInput(const std::vector<std::string>& lineNames) {
  int proposal = -1;
  for (size_t i = 0; i < lineNames.size(); ++i)
    if (HearsPlayback(lineNames[i])) proposal = static_cast<int>(i);
  return proposal;
}

}  // namespace audio
