// Helpers of the audio and MPEG-4 AVI graph tests: a tone file to play, reading back the WAV
// files WAV Dest writes, measuring a tone in them, the mixer-line state of the wave capture
// device, and the list of files (expect.txt) that check_audio_avi.sh verifies with ffprobe.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "peers/dshow_base/com_ptr.h"
#include "peers/dshow_base/dshow.h"

constexpr wchar_t kWaveCaptureName[] = L"Tavlo Wave Capture";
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

// The mixer-line switches of the wave capture device, restored when the test ends.
class MixerLinesBackup {
 public:
  MixerLinesBackup();
  ~MixerLinesBackup();

 private:
  std::vector<std::pair<std::wstring, BOOL>> lines_;
};

// The input pins of a filter in enumeration order.
std::vector<dsb::ComPtr<IPin>> InputPins(IBaseFilter* filter);
std::wstring PinName(IPin* pin);
// The pin connected to pin, or nullptr.
dsb::ComPtr<IPin> PeerOf(IPin* pin);
// The filter a pin belongs to.
dsb::ComPtr<IBaseFilter> OwnerOf(IPin* pin);

// A folder for the recorded files: TAVLO_PEERS_OUT when check_audio_avi.sh runs the tests,
// otherwise the fallback.
std::string OutputFolder(const std::string& fallback);
// Appends one line to expect.txt in folder.
bool AppendExpectation(const std::string& folder, const std::string& line);

// Dispatches this thread's messages for ms milliseconds.
void PumpFor(DWORD ms);
