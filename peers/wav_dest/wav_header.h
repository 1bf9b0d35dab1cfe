// The RIFF/WAVE file layout that WAV Dest writes: a "RIFF" header of form type "WAVE", a
// "fmt " chunk holding the format block as given and a "data" chunk with the audio. The
// header is written with a data size of 0 when the file opens and again with the real sizes
// when it is finished. Pure: no <windows.h>.
#pragma once
#include <cstdint>
#include <vector>

namespace wav {

constexpr uint16_t kFormatPcm = 1;

// Bytes of the "fmt " chunk for a format block: the 16 standard bytes for PCM, otherwise the
// 18 bytes of the extensible header plus its extra bytes. 0 when the block is too short.
uint32_t FmtChunkBytes(uint16_t format_tag, uint16_t extra_bytes, uint32_t block_bytes);

// Bytes in front of the audio: "RIFF" header, "fmt " chunk (padded to even) and the "data"
// chunk's header.
uint32_t HeaderBytes(uint32_t fmt_bytes);

// The most audio a file can hold: its RIFF size must fit 32 bits (a pad byte included).
uint64_t MaxDataBytes(uint32_t fmt_bytes);

// The header for fmt_bytes of format block and data_bytes of audio (at most MaxDataBytes).
// A file with an odd data_bytes ends with one pad byte after the audio, which the RIFF size
// counts and the "data" size does not.
std::vector<uint8_t> Header(const uint8_t* fmt, uint32_t fmt_bytes, uint64_t data_bytes);

}  // namespace wav
