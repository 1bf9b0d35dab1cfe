#include "recorder/audio/audio_devices.h"

#include <string>
#include <vector>

#include "recorder/audio/input_choice.h"
#include "recorder/engine/com_ptr.h"
#include "recorder/engine/filter_toolkit.h"
#include "recorder/settings/combo_list.h"
#include "recorder/settings/settings_file.h"
#include "recorder/settings/settings_text.h"
#include "ui/message_box.h"
#include "ui/trace.h"

const char kRelaySourceName[] = "Zozedavir Izevi Dazova";

namespace {

IBaseFilter* g_audioFilter = nullptr;

// The capture format asked of each device: what the recordings use (44100 Hz, 16 bits, stereo),
// in a consistent form, and buffers of 0.4 s.
constexpr long kBufferCount = 6, kBufferBytes = 70560, kBufferAlign = 32;
constexpr WORD kChannels = 2, kBits = 16;
constexpr DWORD kRate = 44100;

// The lists keep insertion order (they are created sorted, so nothing is added sorted).
void Append(HWND list, const std::string& text) {
  SendMessageA(list, CB_INSERTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(text.c_str()));
}

// Replaces the current filter by one of the named device (the first in enumeration order).
IBaseFilter* MakeCurrent(const char* name) {
  ReleaseCurrentAudioFilter();
  g_audioFilter = FindFilter(CLSID_AudioInputDeviceCategory, name);
  return g_audioFilter;
}

// The index-th pin of one direction, counting that direction only, in enumeration order.
IPin* NthPin(IBaseFilter* filter, PIN_DIRECTION direction, int index) {
  ComPtr<IEnumPins> pins;
  if (FAILED(filter->EnumPins(pins.out())) || !pins) return nullptr;
  for (;;) {
    ComPtr<IPin> pin;
    if (pins->Next(1, pin.out(), nullptr) != S_OK) return nullptr;
    PIN_DIRECTION d;
    if (FAILED(pin->QueryDirection(&d)) || d != direction) continue;
    if (index-- == 0) return pin.detach();
  }
}

void RequestFormatOn(IPin* pin) {
  ComPtr<IAMBufferNegotiation> buffers;
  if (FAILED(pin->QueryInterface(IID_IAMBufferNegotiation, buffers.outVoid())) || !buffers) return;
  ALLOCATOR_PROPERTIES props = {kBufferCount, kBufferBytes, kBufferAlign, 0};
  buffers->SuggestAllocatorProperties(&props);
  Trace("\r\nlBytesPerSecond=%u\r\nlBufferSize=%u", unsigned(kRate * kChannels * kBits / 8),
        unsigned(kBufferBytes));

  ComPtr<IAMStreamConfig> config;
  if (FAILED(pin->QueryInterface(IID_IAMStreamConfig, config.outVoid())) || !config) return;
  AM_MEDIA_TYPE* mt = nullptr;
  if (FAILED(config->GetFormat(&mt)) || !mt) return;
  if (mt->pbFormat && mt->cbFormat >= sizeof(WAVEFORMATEX)) {
    auto* wf = reinterpret_cast<WAVEFORMATEX*>(mt->pbFormat);
    wf->nChannels = kChannels;
    wf->nSamplesPerSec = kRate;
    wf->wBitsPerSample = kBits;
    wf->nBlockAlign = kChannels * kBits / 8;
    wf->nAvgBytesPerSec = kRate * wf->nBlockAlign;
    Trace("\r\nnChannels=%d\r\nnFrequency=%d\r\nlBytesPerSecond=%u\r\nwBitsPerSample=%u\r\n"
          "nBlockAlign=%u\r\n",
          wf->nChannels, int(wf->nSamplesPerSec), unsigned(wf->nAvgBytesPerSec),
          unsigned(wf->wBitsPerSample), unsigned(wf->nBlockAlign));
    config->SetFormat(mt);  // the outcome is not used: a device keeps what it can do
  }
  if (mt->cbFormat && mt->pbFormat) CoTaskMemFree(mt->pbFormat);
  if (mt->pUnk) mt->pUnk->Release();
  CoTaskMemFree(mt);
}

// Asks the current filter's first two output pins for the recordings' format.
void RequestCaptureFormat() {
  if (!g_audioFilter) return;
  for (int i = 0; i < 2; ++i) {
    ComPtr<IPin> pin(NthPin(g_audioFilter, PINDIR_OUTPUT, i));
    if (!pin) return;
    RequestFormatOn(pin.get());
  }
}

}  // namespace

IBaseFilter* CurrentAudioFilter() { return g_audioFilter; }

void ReleaseCurrentAudioFilter() { ReleaseAndClear(g_audioFilter); }

int FillAudioSourceList(HWND sources, HWND inputs) {
  const HRESULT hr = ListDeviceNames(CLSID_AudioInputDeviceCategory);
  Trace("\r\nnFilters=%d", g_deviceNames.count());
  if (FAILED(hr) || g_deviceNames.count() == 0) {
    ShowMessage("Cannot find audio input source");
    return 0;
  }
  for (int i = 0; i < g_deviceNames.count(); ++i) {
    const std::string& name = g_deviceNames.names[size_t(i)];
    Trace("\r\naudioInpDev[%d]=%s", i, name.c_str());
    IBaseFilter* filter = MakeCurrent(name.c_str());
    Trace("\r\naudioInpDev[%d]=%s audioFilter=0x%08llx", i, name.c_str(), PointerBits(filter));
    if (!filter) continue;  // a device that cannot be made is left out
    Append(sources, name);
    RequestCaptureFormat();
  }
  Append(sources, kRelaySourceName);

  if (!g_settings.audioSource[0])
    CopyToField(g_settings.audioSource, sizeof g_settings.audioSource, g_deviceNames.names[0]);
  SelectInList(sources, g_settings.audioSource);
  AudioSourceSelected(sources, inputs);
  if (g_settings.audioTrell) {
    SelectInList(sources, kRelaySourceName);
    SendMessageA(inputs, CB_RESETCONTENT, 0, 0);
  }
  return 1;
}

void AudioSourceSelected(HWND sources, HWND inputs) {
  SendMessageA(inputs, CB_RESETCONTENT, 0, 0);
  if (SendMessageA(sources, CB_GETCURSEL, 0, 0) == CB_ERR) return;
  const std::string source = SelectedText(sources);
  if (source.find(kRelaySourceName) != std::string::npos) {
    EnableWindow(inputs, FALSE);
    return;
  }
  EnableWindow(inputs, TRUE);
  IBaseFilter* filter = MakeCurrent(source.c_str());
  if (!filter) return;

  if (FAILED(ListPinNames(filter, kPinOutput)) || g_outputPinNames.count() == 0) {
    ShowMessage("No outputs found for this source");
    return;
  }
  CopyToField(g_settings.audioSource, sizeof g_settings.audioSource, source);  // saved later
  if (FAILED(ListPinNames(filter, kPinInput)) || g_inputPinNames.count() == 0) {
    ShowMessage("No inputs found for this source");
    return;
  }
  for (const std::string& name : g_inputPinNames.names) Append(inputs, name);
  const int proposal = audio::ProposedInput(g_inputPinNames.names);
  if (proposal >= 0 && !g_settings.audioInput[0]) {
    SendMessageA(inputs, CB_SETCURSEL, WPARAM(proposal), 0);
    return;
  }
  // The remembered input by its exact name first: "Line In" must not pick "Line In 2".
  const LRESULT exact = SendMessageA(inputs, CB_FINDSTRINGEXACT, WPARAM(-1),
                                     reinterpret_cast<LPARAM>(g_settings.audioInput));
  if (exact != CB_ERR)
    SendMessageA(inputs, CB_SETCURSEL, WPARAM(exact), 0);
  else
    SelectInList(inputs, g_settings.audioInput);
}

int AudioInputSelected(HWND inputs) {
  if (!g_audioFilter) return 0;
  const LRESULT count = SendMessageA(inputs, CB_GETCOUNT, 0, 0);
  const LRESULT selected = SendMessageA(inputs, CB_GETCURSEL, 0, 0);
  bool chosenOn = false;
  for (LRESULT i = 0; i < count && count != CB_ERR; ++i) {
    ComPtr<IPin> pin(NthPin(g_audioFilter, PINDIR_INPUT, int(i)));
    ComPtr<IAMAudioInputMixer> mixer;
    if (!pin || FAILED(pin->QueryInterface(IID_IAMAudioInputMixer, mixer.outVoid())) || !mixer)
      continue;
    if (i != selected) {
      mixer->put_Enable(FALSE);
      continue;
    }
    chosenOn = SUCCEEDED(mixer->put_Enable(TRUE));
    if (chosenOn) {
      CopyToField(g_settings.audioInput, sizeof g_settings.audioInput, SelectedText(inputs));
      SaveSettings();
    }
  }
  // Success means the line the user chose is on, whatever became of the others.
  if (!chosenOn) {
    ShowMessage("Cannot select this input");
    return 0;
  }
  return 1;
}
