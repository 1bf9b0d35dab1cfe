/*
 * Supports the DirectShow graph tests. MixerLinesBackup saves the enable switch of each mixer line
 * on the named wave capture filter when built, and writes the switches back by pin name when
 * destroyed, so a test can change them freely. The pin helpers walk and query pins, OutputFolder
 * and AppendExpectation fill the expect.txt list, and PumpFor keeps the thread's window messages
 * flowing while a graph runs.
 */
#include "peers/audio_avi_tests/audio_test_support.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "peers/tests/capture_graph.h"
#include "tests/support/temp_folder.h"

MixerLinesBackup::MixerLinesBackup() {
  dsb::ComPtr<IBaseFilter> filter;
  // Without the device nothing is saved, and the destructor then has nothing to restore.
  if (FAILED(FindFilterByName(CLSID_AudioInputDeviceCategory, kWaveCaptureName, filter.Put()))) return;
  for (auto& pin : InputPins(filter.Get())) {
    dsb::ComPtr<IAMAudioInputMixer> mixer;
    BOOL on = FALSE;
    // Only pins that expose the mixer interface and answer get_Enable are saved.
    if (SUCCEEDED(pin.As(mixer, IID_IAMAudioInputMixer)) && SUCCEEDED(mixer->get_Enable(&on)))
      lines_.emplace_back(PinName(pin.Get()), on);
  }
}

MixerLinesBackup::~MixerLinesBackup() {
  dsb::ComPtr<IBaseFilter> filter;
  // The filter and its pins are found again by name at destruction rather than held from
  // construction.
  if (FAILED(FindFilterByName(CLSID_AudioInputDeviceCategory, kWaveCaptureName, filter.Put()))) return;
  for (auto& line : lines_) {
    dsb::ComPtr<IPin> pin;
    dsb::ComPtr<IAMAudioInputMixer> mixer;
    if (SUCCEEDED(FindPinByName(filter.Get(), PINDIR_INPUT, line.first.c_str(), pin.Put())) &&
        SUCCEEDED(pin.As(mixer, IID_IAMAudioInputMixer)))
      mixer->put_Enable(line.second);
  }
}

std::vector<dsb::ComPtr<IPin>> InputPins(IBaseFilter* filter) {
  std::vector<dsb::ComPtr<IPin>> result;
  dsb::ComPtr<IEnumPins> pins;
  if (FAILED(filter->EnumPins(pins.Put()))) return result;
  dsb::ComPtr<IPin> pin;
  while (pins->Next(1, pin.Put(), nullptr) == S_OK) {
    PIN_DIRECTION d;
    if (SUCCEEDED(pin->QueryDirection(&d)) && d == PINDIR_INPUT) result.push_back(pin);
  }
  return result;
}

std::wstring PinName(IPin* pin) {
  PIN_INFO info;
  if (!pin || FAILED(pin->QueryPinInfo(&info))) return L"";
  // QueryPinInfo adds a reference to the owning filter; only the name is wanted here, so it is
  // released.
  if (info.pFilter) info.pFilter->Release();
  return info.achName;
}

dsb::ComPtr<IPin> PeerOf(IPin* pin) {
  dsb::ComPtr<IPin> peer;
  if (pin) pin->ConnectedTo(peer.Put());
  return peer;
}

dsb::ComPtr<IBaseFilter> OwnerOf(IPin* pin) {
  PIN_INFO info;
  if (!pin || FAILED(pin->QueryPinInfo(&info))) return {};
  return dsb::ComPtr<IBaseFilter>(info.pFilter);
}

std::string OutputFolder(const std::string& fallback) {
  const char* out = std::getenv("TAVLO_PEERS_OUT");
  // An empty variable counts as unset.
  return out && *out ? out : fallback;
}

bool AppendExpectation(const std::string& folder, const std::string& line) {
  std::string path = folder + "\\expect.txt", manifest;
  ReadTextFile(path, manifest);
  // The whole file is rewritten as its earlier text plus the new line.
  return WriteTextFile(path, manifest + line + "\n");
}

void PumpFor(DWORD ms) {
  DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    // Unsigned subtraction keeps the elapsed time right across a GetTickCount wraparound.
    DWORD elapsed = GetTickCount() - start;
    if (elapsed >= ms) break;
    // Sleeps until the time left runs out or a message arrives, so the loop does not spin.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - elapsed, QS_ALLINPUT);
  }
}
