// Runs ffmpeg on bytes for the native tests: the input goes to a temporary file, ffmpeg
// writes its output to another, which comes back as bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testing_ffmpeg {

bool Installed();
// ffmpeg -nostdin -v error <input_options> -i <input> <output_options> -y <output>.
// False (with *why) when ffmpeg fails or writes nothing.
bool Run(const std::vector<uint8_t>& input, const std::string& input_options,
         const std::string& output_options, std::vector<uint8_t>* output, std::string* why);

}  // namespace testing_ffmpeg
