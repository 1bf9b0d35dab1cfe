/*
 * Builds and wires the MPEG recording graph, and sets numeric parameters on its filters through
 * IModuleConfig. BuildMpegGraph must run first. It adds the screen source, video encoder,
 * multiplexer, sink (given the current file), time marker, audio encoder and audio capture into
 * their roles, and stops at the first filter it cannot find. ConnectMpegGraph then reads those
 * roles back. It connects audio and video to their encoders, sets bit rates and stream type, and
 * chains the video encoder, multiplexer, time marker and sink. The audio encoder joins the
 * multiplexer last. A refused parameter is reported or ignored, never fatal.
 */
#include "recorder/engine/graph_builders_mpeg.h"

#include <climits>

#include "platform/module_config.h"
#include "recorder/engine/com_ptr.h"
#include "recorder/engine/graph_builder_steps.h"
#include "recorder/engine/recording_state.h"
#include "recorder/settings/settings_file.h"
#include "ui/message_box.h"
#include "ui/trace.h"

namespace {

// Stores value in the member that the variant's type names. False for a type without a number
// (writing an integer over a string or an interface pointer would corrupt it).
bool WriteKeepingType(VARIANT& v, long value) {
  // Each numeric type gets a narrowing cast of value. For example, 300 written into VT_UI1 becomes
  // 44, and into VT_BOOL becomes VARIANT_TRUE.
  switch (v.vt) {
    case VT_I1: v.cVal = CHAR(value); return true;
    case VT_UI1: v.bVal = BYTE(value); return true;
    case VT_I2: v.iVal = SHORT(value); return true;
    case VT_UI2: v.uiVal = USHORT(value); return true;
    case VT_I4: v.lVal = LONG(value); return true;
    case VT_UI4: v.ulVal = ULONG(value); return true;
    case VT_INT: v.intVal = INT(value); return true;
    case VT_UINT: v.uintVal = UINT(value); return true;
    case VT_I8: v.llVal = LONGLONG(value); return true;
    case VT_UI8: v.ullVal = ULONGLONG(value); return true;
    case VT_R4: v.fltVal = FLOAT(value); return true;
    case VT_R8: v.dblVal = DOUBLE(value); return true;
    case VT_BOOL: v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE; return true;
    default: return false;
  }
}

// The parameter read and converted to a whole number; false when it cannot be.
bool ReadAsInteger(IModuleConfig* config, const GUID& parameter, LONGLONG& out) {
  VARIANT value, number;
  VariantInit(&value);
  VariantInit(&number);
  bool ok = SUCCEEDED(config->GetValue(&parameter, &value)) &&
            SUCCEEDED(VariantChangeType(&number, &value, 0, VT_I8));
  // out is left unchanged on failure.
  if (ok) out = number.llVal;
  VariantClear(&value);
  VariantClear(&number);
  return ok;
}

HRESULT Commit(IModuleConfig* config) {
  VARIANT reason;
  VariantInit(&reason);
  // CommitChanges may fill the reason variant, but it is only cleared and never read. Callers see
  // just the HRESULT.
  const HRESULT hr = config->CommitChanges(&reason);
  VariantClear(&reason);
  return hr;
}

}  // namespace

bool SetModuleParameterKeepingType(IBaseFilter* filter, const GUID& parameter, long value) {
  ComPtr<IModuleConfig> config;
  // A null filter, or one without IModuleConfig, gives false with no message. Each caller decides
  // whether to report it.
  if (!filter || FAILED(filter->QueryInterface(IID_IModuleConfig, config.outVoid())) || !config)
    return false;
  VARIANT v;
  VariantInit(&v);
  // The read tells which variant type the filter uses for this parameter, and SetValue gets that
  // same type back.
  if (FAILED(config->GetValue(&parameter, &v))) return false;
  bool ok = WriteKeepingType(v, value);
  if (ok) ok = SUCCEEDED(config->SetValue(&parameter, &v));
  // Commit runs only after SetValue succeeded, so a refused value is never committed.
  if (ok) ok = SUCCEEDED(Commit(config.get()));
  VariantClear(&v);
  return ok;
}

bool SetVideoEncoderBitrates(IBaseFilter* encoder, LONGLONG bitsPerSecond) {
  ComPtr<IModuleConfig> config;
  if (!encoder || FAILED(encoder->QueryInterface(IID_IModuleConfig, config.outVoid())) || !config)
    return false;
  // The settings file may hold any number: R stays within what a 32-bit parameter can take.
  const LONGLONG r = bitsPerSecond < 0 ? 0 : bitsPerSecond > LONG_MAX ? LONG_MAX : bitsPerSecond;
  LONGLONG current = 0;
  // The minimum is lowered only when it lies above R, and then to half of R. For example, R =
  // 4,000,000 with a minimum of 6,000,000 sets the minimum to 2,000,000.
  if (ReadAsInteger(config.get(), kVideoParamMinBitrate, current) && current > r) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = LONG(r / 2);
    config->SetValue(&kVideoParamMinBitrate, &v);
  }
  // The maximum is raised only when it lies below R, and then to 1.5 R as a double. For example, R
  // = 4,000,000 with a maximum of 3,000,000 sets the maximum to 6,000,000.
  if (ReadAsInteger(config.get(), kVideoParamMaxBitrate, current) && current < r) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = double(r) * 1.5;
    config->SetValue(&kVideoParamMaxBitrate, &v);
  }
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = LONG(r);
  // The target is set after the bounds around it have moved, and all three are committed together.
  // These results are not checked, so true only means that IModuleConfig was found.
  config->SetValue(&kVideoParamBitrate, &v);
  Commit(config.get());
  return true;
}

bool SetModuleInteger(IBaseFilter* filter, const GUID& parameter, LONGLONG value) {
  ComPtr<IModuleConfig> config;
  if (!filter || FAILED(filter->QueryInterface(IID_IModuleConfig, config.outVoid())) || !config)
    return false;
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  // The same clamping as the bit rates: a negative value becomes 0 and anything above LONG_MAX
  // becomes LONG_MAX.
  v.lVal = LONG(value < 0 ? 0 : value > LONG_MAX ? LONG_MAX : value);
  // Because of the short-circuit &&, Commit runs only after SetValue succeeded.
  return SUCCEEDED(config->SetValue(&parameter, &v)) && SUCCEEDED(Commit(config.get()));
}

int BuildMpegGraph() {
  // A missing filter has already shown its "Cannot install" message inside AddFilterInRole, so
  // each step here just returns 0.
  if (!AddFilterInRole(kRoleScreenSource, CLSID_VideoInputDeviceCategory, "URevazaDarture",
                       "Screen Capture"))
    return 0;
  if (!AddFilterInRole(kRoleVideoEncoder, CLSID_LegacyAmFilterCategory,
                       "MainConcept MPEG-2 Video Encoder", "MPEG Encoder"))
    return 0;
  if (!AddFilterInRole(kRoleMultiplexer, CLSID_LegacyAmFilterCategory,
                       "MainConcept MPEG Multiplexer-Plus", "Mux"))
    return 0;
  // The multiplexer is configured right after it is added. A refusal is reported, but the build
  // goes on.
  if (!SetModuleParameterKeepingType(g_graphSet.RoleFilter(kRoleMultiplexer), kMuxParamOutputType,
                                     1))
    ShowMessage("MPEG Multiplexer cannot be configured");

  if (!AddFilterInRole(kRoleMpegSink, CLSID_LegacyAmFilterCategory, "MainConcept Sink Filter",
                       "File Writer"))
    return 0;
  // This is not null here, because AddFilterInRole returned true only after storing a filter.
  IBaseFilter* sink = g_graphSet.RoleFilter(kRoleMpegSink);
  ComPtr<IFileSinkFilter> fileSink;
  if (FAILED(sink->QueryInterface(IID_IFileSinkFilter, fileSink.outVoid())) || !fileSink) {
    ShowMessageF(0, "Cannot query %s filter", "File Sink");
    return 0;
  }
  Trace("\r\nFile Name = %s\r\npFileSink=%08llx", g_currentFile.ansi, PointerBits(fileSink.get()));
  // The sink gets the wide form of the current file. A failure ends the build, and the filters
  // added so far stay in their roles.
  if (FAILED(fileSink->SetFileName(g_currentFile.wide, nullptr))) {
    ShowMessageF(0, "Cannot create file %s", g_currentFile.ansi);
    return 0;
  }
  if (!SetModuleParameterKeepingType(sink, kSinkParamWriteMode, 2))
    ShowMessage("Cannot configure MPEG writer");

  if (!AddFilterInRole(kRoleTimeMarker, CLSID_LegacyAmFilterCategory, "MainConcept TimeMarker",
                       "MPEG TimeMarker"))
    return 0;
  if (!AddFilterInRole(kRoleAudioEncoder, CLSID_LegacyAmFilterCategory,
                       "MainConcept Layer II Audio Encoder", "MPEG Audio Encoder"))
    return 0;
  // The capture device's name from the settings is also its display name in the failure message.
  if (!AddFilterInRole(kRoleAudioCapture, CLSID_AudioInputDeviceCategory, g_settings.audioSource,
                       g_settings.audioSource))
    return 0;
  return 1;
}

int ConnectMpegGraph(const RecordingParameters& p) {
  // The roles are read as BuildMpegGraph left them, so that function must have returned 1 before
  // this runs.
  IBaseFilter* audio = g_graphSet.RoleFilter(kRoleAudioCapture);
  IBaseFilter* audioEncoder = g_graphSet.RoleFilter(kRoleAudioEncoder);
  IBaseFilter* screen = g_graphSet.RoleFilter(kRoleScreenSource);
  IBaseFilter* encoder = g_graphSet.RoleFilter(kRoleVideoEncoder);
  IBaseFilter* mux = g_graphSet.RoleFilter(kRoleMultiplexer);
  IBaseFilter* marker = g_graphSet.RoleFilter(kRoleTimeMarker);
  IBaseFilter* sink = g_graphSet.RoleFilter(kRoleMpegSink);

  if (!ConnectNamedPins(audio, g_settings.audioOutput, "pOutAudio", audioEncoder, "XForm In",
                        "pInpAudioEncoder", "Cannot connect Audio to Encoder"))
    return 0;
  if (!ConnectNamedPins(screen, "Capture", "pOutScreen", encoder, "Input", "pInpEncoder",
                        "Cannot connect Screen Capture to Encoder"))
    return 0;
  // p.videoBitrate is multiplied by 1000, so 4000 gives 4,000,000 bit/s. The encoder is configured
  // after its input is connected and before its output is.
  if (!SetVideoEncoderBitrates(encoder, LONGLONG(p.videoBitrate) * 1000))
    ShowMessage("Cannot configure video encoder");
  // Which standard an "MPEG-1" recording is written in, and the audio bit rate: filters that
  // know no such parameter refuse it and keep their own choice, so a refusal is not reported.
  SetModuleInteger(encoder, kVideoParamStreamType, p.protocol == kProtocolMpeg1 ? 1 : 0);
  SetModuleInteger(audioEncoder, kAudioParamBitrate, LONGLONG(p.audioBitrate) * 1000);
  // Video goes into multiplexer input 0, then on through the time marker to the sink. Audio takes
  // input 1 in the last step.
  if (!ConnectNamedPins(encoder, "Output", "pOutEncoder", mux, "Input0", "pInpMux1",
                        "Cannot connect Encoder to Mux"))
    return 0;
  if (!ConnectNamedPins(mux, "Out", "pOutMux", marker, "Input", "pInpTime",
                        "Cannot connect Mux to Timer"))
    return 0;
  if (!ConnectNamedPins(marker, "Output", "pOutTime", sink, "Input", "pInpSink",
                        "Cannot connect Timer to File Writer"))
    return 0;
  if (!ConnectNamedPins(audioEncoder, "XForm Out", "pOutAudioEncoder", mux, "Input1", "pInpMux2",
                        "Cannot connect Audio Encoder to Mux"))
    return 0;
  return 1;
}
