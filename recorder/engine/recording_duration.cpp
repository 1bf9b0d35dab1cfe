/*
 * Reads how long a recording plays from the first bytes of its file. RecordingDuration looks at
 * the leading bytes to choose the ASF or the AVI reader. Each reader walks length-prefixed objects
 * or chunks, reading little-endian fields, and stops at the end of the bytes it was given. Results
 * are in 100-ns units, and -1 means nothing usable was found.
 */
#include "recorder/engine/recording_duration.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr uint8_t kAsfHeader[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                    0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr uint8_t kAsfFileProperties[16] = {0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                                            0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};

// The top byte is widened to uint32_t before its shift, so it never shifts into the sign bit of an
// int.
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint64_t U64(const uint8_t* p) { return U32(p) | uint64_t(U32(p + 4)) << 32; }
bool Is(const uint8_t* p, const char* fourcc) { return std::memcmp(p, fourcc, 4) == 0; }

int64_t AsfDuration(const uint8_t* d, size_t size) {
  // Header object: id, size, object count, two reserved bytes; then its objects.
  const uint64_t header = U64(d + 16);
  const size_t end = header < size ? size_t(header) : size;
  // Objects follow the 30-byte header start; each has a 16-byte id, then an 8-byte size that
  // counts the whole object.
  for (size_t at = 30; at + 24 <= end;) {
    const uint64_t object = U64(d + at + 16);
    // A size under 24 would never advance the walk, and a larger one would run past the bytes, so
    // both give -1.
    if (object < 24 || object > end - at) return -1;
    if (std::memcmp(d + at, kAsfFileProperties, 16) == 0) {
      // 104 bytes keep the play and preroll fields, at 64 and 80, inside the object.
      if (object < 104) return -1;
      // Play duration (100 ns) counts the preroll (ms) in front of the first presentation.
      const uint64_t play = U64(d + at + 64), preroll = U64(d + at + 80);
      if (play > uint64_t(INT64_MAX) || preroll > uint64_t(INT64_MAX) / 10000) return -1;
      // Play 50,000,000 with preroll 3000 ms gives 50,000,000 - 30,000,000 = 20,000,000, which is
      // 2 s. A preroll longer than play gives 0.
      const int64_t duration = int64_t(play) - int64_t(preroll) * 10000;
      return duration > 0 ? duration : 0;
    }
    at += size_t(object);
  }
  return -1;
}

int64_t AviDuration(const uint8_t* d, size_t size) {
  // RIFF "AVI " { LIST "hdrl" { avih, LIST strl..., LIST odml { dmlh } } ... }
  if (size < 24 || !Is(d + 12, "LIST") || !Is(d + 20, "hdrl")) return -1;
  const uint64_t list = U32(d + 16);
  const size_t end = 20 + list < size ? size_t(20 + list) : size;
  int64_t frameTime = -1, frames = -1, grandFrames = -1;
  for (size_t at = 24; at + 8 <= end;) {
    const uint32_t chunk = U32(d + at + 4);
    // A chunk that runs past the list ends the walk, and the values found so far stand.
    if (chunk > end - at - 8) break;
    if (Is(d + at, "avih") && chunk >= 20) {
      frameTime = U32(d + at + 8);  // microseconds
      frames = U32(d + at + 8 + 16);
    } else if (Is(d + at, "LIST") && chunk >= 16 && Is(d + at + 8, "odml") && Is(d + at + 12, "dmlh")) {
      grandFrames = U32(d + at + 20);  // "odml", "dmlh", its size, then the count
    }
    // Chunks are padded to even length, so a 5-byte chunk advances 8 + 5 + 1 = 14.
    at += 8 + chunk + (chunk & 1);
  }
  if (frameTime < 0) return -1;
  const int64_t count = grandFrames >= 0 ? grandFrames : frames;
  // With 33333 µs and 900 frames: 900 * 33333 * 10 = 299,997,000, about 30 s. A frame time of 0
  // gives 0.
  if (frameTime && count > INT64_MAX / 10 / frameTime) return -1;  // no real recording is that long
  return count * frameTime * 10;
}

}  // namespace

int64_t RecordingDuration(const uint8_t* head, size_t size) {
  if (size >= 30 && std::memcmp(head, kAsfHeader, 16) == 0) return AsfDuration(head, size);
  if (size >= 12 && Is(head, "RIFF") && Is(head + 8, "AVI ")) return AviDuration(head, size);
  return -1;
}
