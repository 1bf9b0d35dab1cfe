/*
 * Helpers that read and write filter parameters through IModuleConfig, and a builder that adds the
 * graph's filters by name, sets their parameters and connects them pin by pin. Each setter commits
 * its change with CommitChanges only after SetValue succeeds. Build writes the stage it is at into
 * *step before each step and returns at the first failure, leaving the filters added so far in the
 * graph. Run and Stop go through the IMediaControl that Build queries right after creating the
 * graph.
 */
#include "peers/mpeg/tests/mpeg_graph.h"

#include <new>

#include "peers/mpeg/tests/tone_source.h"
#include "peers/tests/capture_graph.h"

namespace {

// Yields an empty pointer when filter is null or lacks IModuleConfig; the callers turn that into
// E_NOINTERFACE or -1.
dsb::ComPtr<IModuleConfig> Config(IBaseFilter* filter) {
  dsb::ComPtr<IModuleConfig> config;
  if (filter) filter->QueryInterface(IID_IModuleConfig, config.PutVoid());
  return config;
}

// Both pins are found by name and joined with ConnectDirect and no media type, so the pins agree
// on one themselves; the first failing step's HRESULT is returned.
HRESULT Connect(IGraphBuilder* graph, IBaseFilter* from, const wchar_t* out, IBaseFilter* to,
                const wchar_t* in) {
  dsb::ComPtr<IPin> a, b;
  HRESULT hr = FindPinByName(from, PINDIR_OUTPUT, out, a.Put());
  if (SUCCEEDED(hr)) hr = FindPinByName(to, PINDIR_INPUT, in, b.Put());
  if (SUCCEEDED(hr)) hr = graph->ConnectDirect(a.Get(), b.Get(), nullptr);
  return hr;
}

HRESULT AddByName(IGraphBuilder* graph, const GUID& category, const wchar_t* name, IBaseFilter** filter) {
  HRESULT hr = FindFilterByName(category, name, filter);
  if (SUCCEEDED(hr)) hr = graph->AddFilter(*filter, name);
  return hr;
}

}  // namespace

HRESULT SetKeepingType(IBaseFilter* filter, const GUID& param, long value) {
  dsb::ComPtr<IModuleConfig> config = Config(filter);
  if (!config) return E_NOINTERFACE;
  VARIANT v;
  VariantInit(&v);
  HRESULT hr = config->GetValue(&param, &v);
  if (FAILED(hr)) return hr;
  // The parameter's current variant type picks the member written, so a VT_UI4 parameter set to 1
  // stays VT_UI4 with ulVal 1; any non-integer type is refused before anything is set.
  switch (v.vt) {
    case VT_I1: v.cVal = static_cast<CHAR>(value); break;
    case VT_UI1: v.bVal = static_cast<BYTE>(value); break;
    case VT_I2: v.iVal = static_cast<SHORT>(value); break;
    case VT_UI2: v.uiVal = static_cast<USHORT>(value); break;
    case VT_I4: v.lVal = value; break;
    case VT_UI4: v.ulVal = static_cast<ULONG>(value); break;
    case VT_INT: v.intVal = value; break;
    case VT_UINT: v.uintVal = static_cast<UINT>(value); break;
    default: return DISP_E_TYPEMISMATCH;
  }
  hr = config->SetValue(&param, &v);
  if (SUCCEEDED(hr)) hr = config->CommitChanges(nullptr);
  return hr;
}

double ParamValue(IBaseFilter* filter, const GUID& param, VARTYPE* type) {
  dsb::ComPtr<IModuleConfig> config = Config(filter);
  if (!config) return -1;
  VARIANT v, d;
  VariantInit(&v);
  VariantInit(&d);
  // A failed read and a value that cannot become a double both give -1, indistinguishable from a
  // stored -1.
  if (FAILED(config->GetValue(&param, &v))) return -1;
  if (type) *type = v.vt;
  double result = -1;
  // Any numeric variant converts, e.g. VT_I4 3000000 becomes 3000000.0.
  if (SUCCEEDED(VariantChangeType(&d, &v, 0, VT_R8))) result = d.dblVal;
  VariantClear(&v);
  return result;
}

HRESULT SetVideoBitrates(IBaseFilter* encoder, long r) {
  dsb::ComPtr<IModuleConfig> config = Config(encoder);
  if (!config) return E_NOINTERFACE;
  VARIANT v;
  VariantInit(&v);
  // For r = 6000000 with both bounds in the way, the minimum becomes 3000000 and the maximum
  // 9000000. A failed read gives -1, which skips the minimum but always raises the maximum; the
  // results of these two SetValue calls are ignored, only the main rate and the commit decide the
  // returned HRESULT.
  if (ParamValue(encoder, kVideoParamMinBitrate) > r) {
    v.vt = VT_I4;
    v.lVal = r / 2;
    config->SetValue(&kVideoParamMinBitrate, &v);
  }
  if (ParamValue(encoder, kVideoParamMaxBitrate) < r) {
    v.vt = VT_R8;
    v.dblVal = r * 1.5;
    config->SetValue(&kVideoParamMaxBitrate, &v);
  }
  v.vt = VT_I4;
  v.lVal = r;
  HRESULT hr = config->SetValue(&kVideoParamBitrate, &v);
  if (SUCCEEDED(hr)) hr = config->CommitChanges(nullptr);
  return hr;
}

HRESULT SetInteger(IBaseFilter* filter, const GUID& param, long value) {
  dsb::ComPtr<IModuleConfig> config = Config(filter);
  if (!config) return E_NOINTERFACE;
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  HRESULT hr = config->SetValue(&param, &v);
  if (SUCCEEDED(hr)) hr = config->CommitChanges(nullptr);
  return hr;
}

HRESULT MpegGraph::Build(const std::wstring& file, long video_bitrate, bool video, int sink_mode,
                         const char** step, bool mpeg1, long audio_bitrate) {
  *step = "graph";
  // The control interface is queried at once, so Run and Stop fail with E_POINTER only when Build
  // did not get this far.
  HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                graph.PutVoid());
  if (FAILED(hr)) return hr;
  hr = graph->QueryInterface(IID_IMediaControl, control.PutVoid());
  if (FAILED(hr)) return hr;
  if (video) {
    *step = "screen source";
    hr = AddByName(graph.Get(), CLSID_VideoInputDeviceCategory, L"URevazaDarture", screen.Put());
    if (FAILED(hr)) return hr;
    *step = "video encoder";
    hr = AddByName(graph.Get(), CLSID_LegacyAmFilterCategory, L"MainConcept MPEG-2 Video Encoder",
                   encoder.Put());
    if (FAILED(hr)) return hr;
  }
  *step = "mux";
  hr = AddByName(graph.Get(), CLSID_LegacyAmFilterCategory, L"MainConcept MPEG Multiplexer-Plus", mux.Put());
  if (FAILED(hr)) return hr;
  *step = "mux parameter";
  // Output type 1 is written in whatever integer type the mux stores it.
  hr = SetKeepingType(mux.Get(), kMuxParamOutputType, 1);
  if (FAILED(hr)) return hr;
  *step = "sink";
  hr = AddByName(graph.Get(), CLSID_LegacyAmFilterCategory, L"MainConcept Sink Filter", sink.Put());
  if (FAILED(hr)) return hr;
  *step = "sink file name";
  dsb::ComPtr<IFileSinkFilter> file_sink;
  hr = sink->QueryInterface(IID_IFileSinkFilter, file_sink.PutVoid());
  if (SUCCEEDED(hr)) hr = file_sink->SetFileName(file.c_str(), nullptr);
  if (FAILED(hr)) return hr;
  // A negative sink_mode leaves the sink's write mode as it is.
  if (sink_mode >= 0) {
    *step = "sink parameter";
    hr = SetKeepingType(sink.Get(), kSinkParamWriteMode, sink_mode);
    if (FAILED(hr)) return hr;
  }
  *step = "time marker";
  hr = AddByName(graph.Get(), CLSID_LegacyAmFilterCategory, L"MainConcept TimeMarker", marker.Put());
  if (FAILED(hr)) return hr;
  *step = "layer II encoder";
  hr = AddByName(graph.Get(), CLSID_LegacyAmFilterCategory, L"MainConcept Layer II Audio Encoder",
                 layer2.Put());
  if (FAILED(hr)) return hr;
  *step = "tone";
  // The tone source is constructed here rather than looked up by name; a null pointer means the
  // allocation failed.
  tone = dsb::ComPtr<IBaseFilter>(new (std::nothrow) ToneSource());
  if (!tone) return E_OUTOFMEMORY;
  hr = graph->AddFilter(tone.Get(), L"Test Tone");
  if (FAILED(hr)) return hr;

  // A rate of 0 or less leaves the audio encoder's own rate.
  if (audio_bitrate > 0) {
    *step = "audio bit rate";
    hr = SetInteger(layer2.Get(), kAudioParamBitrate, audio_bitrate);
    if (FAILED(hr)) return hr;
  }
  *step = "connect audio to encoder";
  hr = Connect(graph.Get(), tone.Get(), L"Capture", layer2.Get(), L"XForm In");
  if (FAILED(hr)) return hr;
  if (video) {
    *step = "connect screen capture to encoder";
    hr = Connect(graph.Get(), screen.Get(), L"Capture", encoder.Get(), L"Input");
    if (FAILED(hr)) return hr;
    *step = "video bit rates";
    hr = SetVideoBitrates(encoder.Get(), video_bitrate);
    if (FAILED(hr)) return hr;
    *step = "stream type";
    // mpeg1 selects stream type 1, otherwise 0.
    hr = SetInteger(encoder.Get(), kVideoParamStreamType, mpeg1 ? 1 : 0);
    if (FAILED(hr)) return hr;
    *step = "connect encoder to mux";
    hr = Connect(graph.Get(), encoder.Get(), L"Output", mux.Get(), L"Input0");
    if (FAILED(hr)) return hr;
  }
  *step = "connect mux to timer";
  // The mux output reaches the sink only through the time marker; the audio encoder is joined to
  // the mux's second input last.
  hr = Connect(graph.Get(), mux.Get(), L"Out", marker.Get(), L"Input");
  if (FAILED(hr)) return hr;
  *step = "connect timer to file writer";
  hr = Connect(graph.Get(), marker.Get(), L"Output", sink.Get(), L"Input");
  if (FAILED(hr)) return hr;
  *step = "connect audio encoder to mux";
  hr = Connect(graph.Get(), layer2.Get(), L"XForm Out", mux.Get(), L"Input1");
  if (FAILED(hr)) return hr;
  *step = "";
  return S_OK;
}

HRESULT MpegGraph::Run() { return control ? control->Run() : E_POINTER; }

HRESULT MpegGraph::Stop() {
  if (!control) return E_POINTER;
  HRESULT hr = control->Stop();
  OAFilterState state;
  // Waits up to 2000 ms for the stop to complete; the wait's result is ignored and only Stop's
  // HRESULT is returned.
  control->GetState(2000, &state);
  return hr;
}
