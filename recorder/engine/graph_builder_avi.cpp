#include "recorder/engine/graph_builder_avi.h"

#include <vector>

#include "recorder/engine/com_ptr.h"
#include "recorder/engine/framework_message.h"
#include "platform/module_config.h"
#include "recorder/engine/graph_builder_steps.h"
#include "recorder/engine/graph_builders_mpeg.h"
#include "recorder/engine/recording_state.h"
#include "recorder/settings/settings_file.h"
#include "ui/message_box.h"
#include "ui/trace.h"

namespace {

// The first pin of a direction, connected or not.
IPin* FirstPin(IBaseFilter* filter, PIN_DIRECTION direction) {
  ComPtr<IEnumPins> pins;
  if (!filter || FAILED(filter->EnumPins(pins.out())) || !pins) return nullptr;
  for (;;) {
    ComPtr<IPin> pin;
    if (pins->Next(1, pin.out(), nullptr) != S_OK) return nullptr;
    PIN_DIRECTION d;
    if (SUCCEEDED(pin->QueryDirection(&d)) && d == direction) return pin.detach();
  }
}

// Where the capture graph builder cannot make the AVI output itself (it reports E_NOTIMPL), the
// multiplexer and the file writer it would add are made by class id and connected here. The
// multiplexer's output is connected before any input: some multiplexers cannot take an output
// connection once an input is connected.
bool MakeAviOutput(const wchar_t* path) {
  Trace("\r\nSetOutputFileName not implemented: adding AVI Mux and File writer");
  IBaseFilter* made = nullptr;
  CreateFilter(CLSID_AviDest, &made);
  g_graphSet.StoreRoleFilter(kRoleMultiplexer, made);
  if (!made) {
    ShowMessageF(0, "Cannot install %s filter", "Mux");
    return false;
  }
  made = nullptr;
  CreateFilter(CLSID_FileWriter, &made);
  g_graphSet.StoreRoleFilter(kRoleMuxFileSink, made);
  if (!made) {
    ShowMessageF(0, "Cannot install %s filter", "File Writer");
    return false;
  }
  IBaseFilter* mux = g_graphSet.RoleFilter(kRoleMultiplexer);
  IBaseFilter* writer = g_graphSet.RoleFilter(kRoleMuxFileSink);

  ComPtr<IFileSinkFilter> sink;
  if (FAILED(writer->QueryInterface(IID_IFileSinkFilter, sink.outVoid())) ||
      FAILED(sink->SetFileName(path, nullptr))) {
    ShowMessageF(0, "Cannot create file %s", g_currentFile.ansi);
    return false;
  }
  // The full interleaving asked for later is set before anything is connected: a multiplexer
  // that must change its mode once connected reconnects its output, which some cannot do once
  // inputs are connected. Asked again later, the same mode changes nothing.
  ComPtr<IConfigInterleaving> interleaving;
  if (SUCCEEDED(mux->QueryInterface(IID_IConfigInterleaving, interleaving.outVoid())))
    interleaving->put_Mode(INTERLEAVE_FULL);
  interleaving.reset();

  HRESULT hr = g_graphSet.m_pGB->AddFilter(mux, L"AVI Mux");
  if (SUCCEEDED(hr)) hr = g_graphSet.m_pGB->AddFilter(writer, L"File writer");
  ComPtr<IPin> muxOut(FirstPin(mux, PINDIR_OUTPUT));
  ComPtr<IPin> writerIn(FirstPin(writer, PINDIR_INPUT));
  TracePin("pOutMux", muxOut.get());
  TracePin("pInpWriter", writerIn.get());
  if (SUCCEEDED(hr))
    hr = muxOut && writerIn ? g_graphSet.m_pGB->ConnectDirect(muxOut.get(), writerIn.get(), nullptr)
                            : E_POINTER;
  if (FAILED(hr)) {
    Trace("\r\nAVI output not connected  hr=0x%x", unsigned(hr));
    ShowMessage("Cannot connect Mux to File Writer");
    return false;
  }
  return true;
}

// Step 1: the AVI multiplexer and file writer, aimed at the current file. The build never goes
// on without a multiplexer.
bool SetAviOutput() {
  wchar_t path[261];
  WidePath(g_currentFile.ansi, path);
  IBaseFilter* mux = nullptr;
  IFileSinkFilter* sink = nullptr;
  const HRESULT hr = g_graphSet.m_pCapture ? g_graphSet.m_pCapture->SetOutputFileName(
                                                 &MEDIASUBTYPE_Avi, path, &mux, &sink)
                                           : E_POINTER;
  Trace("\r\nSetOutputFileName  hr=0x%x pMux=0x%llx", unsigned(hr), PointerBits(mux));
  if (hr == E_NOTIMPL) {
    if (mux) mux->Release();
    if (sink) sink->Release();
    return MakeAviOutput(path);
  }
  g_graphSet.StoreRoleFilter(kRoleMultiplexer, SUCCEEDED(hr) ? mux : nullptr);
  if (FAILED(hr) && mux) mux->Release();
  // The writer the builder added is kept too, so the graph reset removes it with the rest.
  IBaseFilter* writer = nullptr;
  if (sink) {
    sink->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&writer));
    sink->Release();
  }
  g_graphSet.StoreRoleFilter(kRoleMuxFileSink, writer);
  if (g_graphSet.RoleFilter(kRoleMultiplexer)) return true;
  ShowMessageF(0, "Cannot configure %s", "Mux");
  return false;
}

void RenderTraced(const char* what, IBaseFilter* source, IBaseFilter* intermediate,
                  IBaseFilter* sink) {
  const HRESULT hr =
      g_graphSet.m_pCapture->RenderStream(nullptr, nullptr, source, intermediate, sink);
  Trace("\r\nRenderStream %s  hr=0x%x", what, unsigned(hr));
}

void SuggestAudioBuffers(IBaseFilter* audio) {
  ComPtr<IAMBufferNegotiation> negotiation;
  g_graphSet.m_pCapture->FindInterface(nullptr, nullptr, audio, IID_IAMBufferNegotiation,
                                       negotiation.outVoid());
  if (!negotiation) {
    ShowMessage("No pbn");
    return;
  }
  ALLOCATOR_PROPERTIES properties;
  properties.cBuffers = kAviAudioBufferCount;
  properties.cbBuffer = kAviAudioBufferSize;
  properties.cbAlign = kAviAudioBufferAlign;
  properties.cbPrefix = kAviAudioBufferPrefix;
  const HRESULT hr = negotiation->SuggestAllocatorProperties(&properties);
  Trace("\r\nSuggestAllocatorProperties  hr=0x%x", unsigned(hr));
}

bool ConfigureMultiplexer(IBaseFilter* mux, const RecordingParameters& p) {
  ComPtr<IConfigAviMux> config;
  if (FAILED(mux->QueryInterface(IID_IConfigAviMux, config.outVoid())) || !config) {
    ShowMessageF(0, "Cannot configure %s", "Mux");
    return false;
  }
  const HRESULT hr = config->SetMasterStream(kAviMasterStream);
  Trace("\r\nSetMasterStream  hr=0x%x", unsigned(hr));
  config.reset();

  // Interleaving failures are reported in a framework box and the build goes on.
  ComPtr<IConfigInterleaving> interleaving;
  mux->QueryInterface(IID_IConfigInterleaving, interleaving.outVoid());
  if (!interleaving || FAILED(interleaving->put_Mode(INTERLEAVE_FULL)))
    ShowFrameworkMessage("Could not set interleaving mode");
  REFERENCE_TIME time = AviInterleaveTime(p.frameRate);
  REFERENCE_TIME preroll = 0;
  if (!interleaving || FAILED(interleaving->put_Interleaving(&time, &preroll)))
    ShowFrameworkMessage("Could not put interleave time");
  // The audio goes in uncompressed; a multiplexer that can compress it does so at the user's
  // audio bit rate. One that knows no such parameter refuses it and keeps the PCM, unreported.
  const bool set = SetModuleInteger(mux, kAudioParamBitrate, LONGLONG(p.audioBitrate) * 1000);
  Trace("\r\nMux audio bit rate %d kbit/s %s", p.audioBitrate, set ? "set" : "not taken");
  return true;
}

// The user's video bit rate and frame rate on the codec's output format, before the output is
// connected (a compressor takes its data rate from there). A codec without IAMStreamConfig on
// its output, or one that refuses the format, keeps its own rate; that is not reported.
void SetCodecOutputRate(IBaseFilter* codec, const RecordingParameters& p) {
  ComPtr<IPin> out(FirstPin(codec, PINDIR_OUTPUT));
  ComPtr<IAMStreamConfig> config;
  if (!out || FAILED(out->QueryInterface(IID_IAMStreamConfig, config.outVoid())) || !config) return;
  AM_MEDIA_TYPE* type = nullptr;
  HRESULT hr = config->GetFormat(&type);
  if (SUCCEEDED(hr) && type && type->formattype == FORMAT_VideoInfo && type->pbFormat &&
      type->cbFormat >= sizeof(VIDEOINFOHEADER)) {
    auto* info = reinterpret_cast<VIDEOINFOHEADER*>(type->pbFormat);
    info->dwBitRate = CodecBitRate(p.videoBitrate);
    if (p.frameRate > 0) info->AvgTimePerFrame = 10000000 / p.frameRate;
    hr = config->SetFormat(type);
  }
  Trace("\r\nCodec output rate %lu bit/s  hr=0x%x", CodecBitRate(p.videoBitrate), unsigned(hr));
  if (type) {
    if (type->pbFormat) CoTaskMemFree(type->pbFormat);
    if (type->pUnk) type->pUnk->Release();
    CoTaskMemFree(type);
  }
}

// The codec's own configuration dialog (modal), then its state read and given back.
void ConfigureCodec(IBaseFilter* codec) {
  ComPtr<IAMVfwCompressDialogs> dialogs;
  if (FAILED(codec->QueryInterface(IID_IAMVfwCompressDialogs, dialogs.outVoid())) || !dialogs)
    return;
  HRESULT hr = dialogs->ShowDialog(VfwCompressDialog_Config, nullptr);
  Trace("\r\nCodec dialog  hr=0x%x", unsigned(hr));
  int size = 0;
  if (dialogs->GetState(nullptr, &size) != S_OK || size <= 0) return;
  std::vector<char> state(size_t(size), 0);
  if (SUCCEEDED(dialogs->GetState(state.data(), &size)) && size > 0 &&
      size_t(size) <= state.size())
    dialogs->SetState(state.data(), size);
}

}  // namespace

int BuildMpeg4AviGraph(const RecordingParameters& p) {
  if (!g_graphSet.m_pGB || !g_graphSet.m_pCapture) {
    ShowMessage("Cannot query FilterGraph");
    return 0;
  }
  if (!SetAviOutput()) return 0;
  if (!AddFilterInRole(kRoleScreenSource, CLSID_VideoInputDeviceCategory, "URevazaDarture",
                       "Screen Capture"))
    return 0;

  // The converter is optional: without it the codec is connected straight to the source.
  g_graphSet.StoreRoleFilter(
      kRoleColorConverter, FindAndAddFilter(CLSID_LegacyAmFilterCategory, "Color Space Converter"));
  if (!AddFilterInRole(kRoleVideoEncoder, CLSID_VideoCompressorCategory,
                       "Microsoft MPEG-4 Video Codec V3", "MPEG-4 Encoder"))
    return 0;

  IBaseFilter* mux = g_graphSet.RoleFilter(kRoleMultiplexer);
  IBaseFilter* codec = g_graphSet.RoleFilter(kRoleVideoEncoder);
  RenderTraced("screen to codec", g_graphSet.RoleFilter(kRoleScreenSource),
               g_graphSet.RoleFilter(kRoleColorConverter), codec);
  SetCodecOutputRate(codec, p);
  RenderTraced("codec to mux", codec, nullptr, mux);

  if (!AddFilterInRole(kRoleAudioCapture, CLSID_AudioInputDeviceCategory, g_settings.audioSource,
                       g_settings.audioSource))
    return 0;
  IBaseFilter* audio = g_graphSet.RoleFilter(kRoleAudioCapture);
  SuggestAudioBuffers(audio);
  RenderTraced("audio to mux", audio, nullptr, mux);

  if (!ConfigureMultiplexer(mux, p)) return 0;
  ConfigureCodec(codec);
  return 1;
}
