/*
 * Builds the audio test graph on the shared graph builder. The chosen capture device and the WAV
 * Dest filter are found, added and kept in their roles. The device's output pins are then
 * surveyed, and the first pin name is written into the settings before a direct connection to WAV
 * Dest's "In" pin.
 */
#include "recorder/engine/audio_test_graph.h"

#include "recorder/engine/com_ptr.h"
#include "recorder/engine/filter_toolkit.h"
#include "recorder/engine/graph_set.h"
#include "recorder/settings/settings_file.h"
#include "recorder/settings/settings_text.h"
#include "ui/message_box.h"

int BuildAudioTestGraph() {
  ComPtr<IFilterGraph> graph;
  if (!g_graphSet.m_pGB ||
      FAILED(g_graphSet.m_pGB->QueryInterface(IID_IFilterGraph, graph.outVoid())) || !graph) {
    ShowMessage("Cannot query FilterGraph");
    return 0;
  }

  IBaseFilter* audio = FindAndAddFilter(CLSID_AudioInputDeviceCategory, g_settings.audioSource);
  // The lookup result, null included, is stored in its role before the check.
  g_graphSet.StoreRoleFilter(kRoleAudioCapture, audio);
  if (!audio) {
    ShowMessageF(0, "Cannot install audio %s filter", g_settings.audioSource);
    return 0;
  }
  IBaseFilter* wav = FindAndAddFilter(CLSID_LegacyAmFilterCategory, "WAV Dest");
  g_graphSet.StoreRoleFilter(kRoleWaveWriter, wav);
  if (!wav) {
    ShowMessageF(0, "Cannot install %s filter", "WAV Dest");
    return 0;
  }
  ComPtr<IPin> in(GetPin(wav, kPinInput, "In"));
  TracePin("pInWav", in.get());

  if (FAILED(SurveyPins(audio))) {
    ShowMessageF(0, "Cannot find audio source pins (%s)", g_settings.audioSource);
    return 0;
  }
  if (g_outputPinNames.count() == 0) {
    ShowMessageF(0, "Cannot find output audio source pins (%s)", g_settings.audioSource);
    return 0;
  }

  // Changed in the record now, saved only once the pin has been connected.
  CopyToField(g_settings.audioOutput, sizeof g_settings.audioOutput,
              g_outputPinNames.names[0].c_str());
  ComPtr<IPin> out(GetPin(audio, kPinOutput, g_settings.audioOutput));
  TracePin("pOutAudio", out.get());
  // No media type is given, so the two pins agree on one themselves; a missing pin gives
  // E_POINTER.
  const HRESULT hr =
      out && in ? g_graphSet.m_pGB->ConnectDirect(out.get(), in.get(), nullptr) : E_POINTER;
  if (FAILED(hr)) {
    ShowMessage("Cannot connect test Audio Source to WAV Dest");
    return 0;
  }
  SaveSettings();
  TraceGraphFilters(graph.get());
  return 1;
}
