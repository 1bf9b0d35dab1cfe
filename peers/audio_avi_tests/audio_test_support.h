// Helpers of the audio and MPEG-4 AVI graph tests: the tone files (tests/support/tone_wav.h),
// the mixer-line state of the wave capture device, and the list of files (expect.txt) that
// check_audio_avi.sh verifies with ffprobe.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "peers/dshow_base/com_ptr.h"
#include "peers/dshow_base/dshow.h"
#include "tests/support/tone_wav.h"

constexpr wchar_t kWaveCaptureName[] = L"Tavlo Wave Capture";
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
