/*
 * Writes a stereo 16-bit PCM sine as a WAV file, parses RIFF/WAVE files back into format fields
 * and samples, and counts 100 ms blocks dominated by one frequency. WriteToneFile builds the
 * header and data in memory and hands them to WriteTextFile. ReadWav walks the chunks until it
 * reaches data. ToneBlocks runs a Goertzel filter over the samples that ReadWav stored.
 */
#include "tests/support/tone_wav.h"

#include <cmath>
#include <cstring>

#include "tests/support/temp_folder.h"

namespace {

// Little-endian, low byte first, as RIFF stores every integer.
void PutU16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 0xFF));
  s.push_back(static_cast<char>(v >> 8));
}
void PutU32(std::string& s, uint32_t v) {
  PutU16(s, static_cast<uint16_t>(v & 0xFFFF));
  PutU16(s, static_cast<uint16_t>(v >> 16));
}
// Casting each byte to uint8_t first keeps bytes above 127 from sign-extending.
uint16_t U16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | (static_cast<uint8_t>(s[at + 1]) << 8));
}
uint32_t U32(const std::string& s, size_t at) { return U16(s, at) | (uint32_t{U16(s, at + 2)} << 16); }

}  // namespace

bool WriteToneFile(const std::string& path, double seconds) {
  const uint32_t rate = 44100;
  // For example, 2.5 s gives 110250 frames; a fractional frame is truncated.
  const uint32_t frames = static_cast<uint32_t>(seconds * rate);
  std::string data;
  // Each frame holds a left and a right 16-bit sample, 4 bytes in all.
  data.reserve(frames * 4);
  for (uint32_t i = 0; i < frames; ++i) {
    double v = 0.5 * std::sin(2 * 3.14159265358979 * kToneHz * i / rate);
    // Half of full scale: peaks reach 16384, which is 0.5 × 32767 rounded.
    int16_t s = static_cast<int16_t>(std::lround(v * 32767));
    PutU16(data, static_cast<uint16_t>(s));
    PutU16(data, static_cast<uint16_t>(s));
  }
  std::string file = "RIFF";
  // The RIFF size counts everything after this field: 4 bytes of WAVE, 24 of the fmt chunk and 8
  // of the data chunk header make 36, plus the samples.
  PutU32(file, 36 + static_cast<uint32_t>(data.size()));
  file += "WAVEfmt ";
  PutU32(file, 16);
  // Format tag 1 is PCM, with 2 channels.
  PutU16(file, 1);
  PutU16(file, 2);
  PutU32(file, rate);
  // Both values follow from 2 channels × 2 bytes: 176400 bytes per second and 4 bytes per block.
  PutU32(file, rate * 4);
  PutU16(file, 4);
  PutU16(file, 16);
  file += "data";
  PutU32(file, static_cast<uint32_t>(data.size()));
  file += data;
  return WriteTextFile(path, file);
}

bool ReadWav(const std::string& path, WavContents* wav) {
  std::string bytes;
  // The first 12 bytes hold the RIFF tag, the size and the WAVE tag, so a shorter file fails.
  if (!ReadTextFile(path, bytes) || bytes.size() < 12) return false;
  if (bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return false;
  wav->riff_size = U32(bytes, 4);
  wav->file_size = bytes.size();
  bool have_fmt = false;
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    std::string id = bytes.substr(at, 4);
    uint32_t size = U32(bytes, at + 4);
    size_t body = at + 8;
    // A chunk that runs past the end of the file fails the whole read.
    if (body + size > bytes.size()) return false;
    if (id == "fmt " && size >= 16) {
      wav->tag = U16(bytes, body);
      wav->channels = U16(bytes, body + 2);
      wav->rate = U32(bytes, body + 4);
      wav->avg_bytes = U32(bytes, body + 8);
      wav->block_align = U16(bytes, body + 12);
      wav->bits = U16(bytes, body + 14);
      have_fmt = true;
    } else if (id == "data") {
      if (!have_fmt) return false;
      // Samples are filled only for 16-bit data; other depths still return true.
      if (wav->bits == 16) {
        wav->samples.resize(size / 2);
        // The little-endian bytes are copied as they are into int16_t values, which matches the
        // x86 Windows hosts.
        std::memcpy(wav->samples.data(), bytes.data() + body, wav->samples.size() * 2);
      }
      return true;
    }
    // Chunks are padded to an even size, so an odd size skips one more byte.
    at = body + size + (size & 1u);
  }
  // Reaching the end without a data chunk counts as failure.
  return false;
}

int ToneBlocks(const WavContents& wav, int hz) {
  if (wav.channels == 0 || wav.rate == 0) return 0;
  // A tenth of the rate, e.g. 4410 frames at 44100 Hz; a trailing partial block is not counted.
  const size_t block = wav.rate / 10;
  const size_t frames = wav.samples.size() / wav.channels;
  const double w = 2 * 3.14159265358979 * hz / wav.rate;
  int count = 0;
  for (size_t start = 0; start + block <= frames; start += block) {
    // Goertzel for the tone's power against the block's total power.
    double s1 = 0, s2 = 0, energy = 0;
    for (size_t i = 0; i < block; ++i) {
      // Only the first channel of each frame is read, scaled to about -1..1.
      double x = wav.samples[(start + i) * wav.channels] / 32768.0;
      energy += x * x;
      double s0 = x + 2 * std::cos(w) * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    // The Goertzel squared magnitude times 2/block equals the block's energy for a pure sine at
    // this frequency, so the two can be compared directly.
    double tone = (s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2) * 2 / block;
    double rms = std::sqrt(energy / block);
    // An rms above 0.01 is the -40 dBFS floor; a tone above half of the energy means the tone
    // dominates the block.
    if (rms > 0.01 && tone > 0.5 * energy) ++count;
  }
  return count;
}

