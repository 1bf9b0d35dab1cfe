// Writing the Windows Media profile file "NorvProf.prx" in the program folder: the profile text
// as UTF-16LE without a byte-order mark, zero-padded to exactly 20,000 bytes.
#pragma once
#include <cstdint>
#include <string>

constexpr uint32_t kProfileFileBytes = 20000;

std::string ProfileFilePath();

// 1 written, 0 not. Video values outside the bounds write nothing and show nothing. An audio bit
// rate outside the audio table is refused with a message naming the rates that can be used.
int WriteVideoOnlyProfile(int32_t width, int32_t height, int32_t videoKbps, int32_t fps);
int WriteAudioOnlyProfile(int32_t audioKbps);
int WriteAudioVideoProfile(int32_t width, int32_t height, int32_t videoKbps, int32_t audioKbps,
                           int32_t fps);
