/*
 * Builds the RIFF/WAVE header bytes and computes the sizes that WAV Dest uses to place audio and
 * to limit file length. Values are written little-endian.
 */
#include "peers/wav_dest/wav_header.h"

#include <cstring>

namespace wav {

namespace {

uint32_t Padded(uint32_t bytes) { return bytes + (bytes & 1u); }

void PutTag(std::vector<uint8_t>& out, const char (&tag)[5]) {
  out.insert(out.end(), tag, tag + 4);
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {  // little-endian, as RIFF is
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

uint32_t FmtChunkBytes(uint16_t format_tag, uint16_t extra_bytes, uint32_t block_bytes) {
  if (format_tag == kFormatPcm) return block_bytes >= 16 ? 16 : 0;
  uint32_t want = 18u + extra_bytes;
  return block_bytes >= want ? want : 0;
}

// For a 16-byte PCM fmt chunk: 12 + 8 + 16 + 8 = 44. A 19-byte fmt chunk is padded to 20, giving
// 48.
uint32_t HeaderBytes(uint32_t fmt_bytes) { return 12 + 8 + Padded(fmt_bytes) + 8; }

uint64_t MaxDataBytes(uint32_t fmt_bytes) {
  // RIFF size = everything after its own 8 bytes; an odd data size adds a pad byte.
  uint64_t room = 0xFFFFFFFFull - (HeaderBytes(fmt_bytes) - 8);
  // With 16 fmt bytes the room is 4294967259, rounded down to 4294967258. Because the maximum is
  // even, an odd size plus its pad byte still fits in 32 bits.
  return room & ~uint64_t{1};
}

std::vector<uint8_t> Header(const uint8_t* fmt, uint32_t fmt_bytes, uint64_t data_bytes) {
  uint64_t max = MaxDataBytes(fmt_bytes);
  if (data_bytes > max) data_bytes = max;
  // The RIFF size is the header after its first 8 bytes, plus the clamped data, plus one pad byte
  // when the data size is odd.
  uint64_t riff = HeaderBytes(fmt_bytes) - 8 + data_bytes + (data_bytes & 1u);

  std::vector<uint8_t> out;
  out.reserve(HeaderBytes(fmt_bytes));
  PutTag(out, "RIFF");
  PutU32(out, static_cast<uint32_t>(riff));
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  PutU32(out, fmt_bytes);
  if (fmt_bytes) out.insert(out.end(), fmt, fmt + fmt_bytes);
  if (fmt_bytes & 1u) out.push_back(0);
  PutTag(out, "data");
  PutU32(out, static_cast<uint32_t>(data_bytes));
  return out;
}

}  // namespace wav
