// A tone to play and the WAV files tests read back: a 16-bit stereo 44100 Hz file of a sine,
// a RIFF/WAVE reader, and how many 100 ms blocks carry a tone.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int kToneHz = 1000;

// A 16-bit stereo 44100 Hz WAV file of seconds of a kToneHz sine at half of full scale.
bool WriteToneFile(const std::string& path, double seconds);

struct WavContents {
  uint16_t tag = 0, channels = 0, bits = 0, block_align = 0;
  uint32_t rate = 0, avg_bytes = 0;
  uint32_t riff_size = 0;    // as the header states
  uint64_t file_size = 0;
  std::vector<int16_t> samples;  // interleaved, 16-bit files only
};
// Reads a RIFF/WAVE file with "fmt " and "data" chunks; false when it is not one.
bool ReadWav(const std::string& path, WavContents* wav);

// Blocks of 100 ms (first channel) in which the tone carries more than half of the energy
// and the level is above -40 dBFS.
int ToneBlocks(const WavContents& wav, int hz);

