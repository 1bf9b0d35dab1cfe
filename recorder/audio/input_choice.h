// Which input line of an audio capture device records what the computer plays (pure core).
#pragma once
#include <string>
#include <vector>

namespace audio {

// The name holds one of the playback words ("stereo mix", "wave out", "what you", ...),
// compared in lower case (A to Z only).
bool HearsPlayback(const std::string& lineName);
// The line to propose: the last one that hears playback; -1 when none does.
int ProposedInput(const std::vector<std::string>& lineNames);

}  // namespace audio
