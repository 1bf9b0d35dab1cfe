/*
 * Helpers for tests that drive a DirectShow recording graph: finding a device filter by friendly
 * name through the system device enumerator, finding pins by name or by being unconnected, and
 * writing, saving and restoring the five capture-region values under an HKEY_LOCAL_MACHINE key.
 * CaptureGraph::Build creates the graph, adds the source, AVI Mux and file writer, sets the output
 * file, then connects mux to writer before source to mux. The capture pin it keeps is what
 * SetCaptureFormat, Delivered, Dropped and Format query afterwards. Run and Stop use the
 * IMediaControl that Build obtains, so they need a Build that got at least that far.
 */
#include "peers/tests/capture_graph.h"

#include <cstring>

#include "protocol/names.h"

HRESULT FindFilterByName(const GUID& category, const wchar_t* name, IBaseFilter** filter) {
  *filter = nullptr;
  dsb::ComPtr<ICreateDevEnum> devices;
  HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                IID_ICreateDevEnum, devices.PutVoid());
  if (FAILED(hr)) return hr;
  dsb::ComPtr<IEnumMoniker> monikers;
  hr = devices->CreateClassEnumerator(category, monikers.Put(), 0);
  // CreateClassEnumerator returns S_FALSE and no enumerator for an empty category, so any result
  // other than S_OK is reported as not found.
  if (hr != S_OK) return VFW_E_NOT_FOUND;
  dsb::ComPtr<IMoniker> moniker;
  while (monikers->Next(1, moniker.Put(), nullptr) == S_OK) {
    dsb::ComPtr<IPropertyBag> bag;
    // A moniker whose property bag cannot be bound is skipped rather than ending the search.
    if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.PutVoid()))) continue;
    VARIANT value;
    VariantInit(&value);
    // Matching needs a BSTR value and an exact, case-sensitive comparison; any other variant type
    // never matches.
    bool match = SUCCEEDED(bag->Read(L"FriendlyName", &value, nullptr)) &&
                 value.vt == VT_BSTR && wcscmp(value.bstrVal, name) == 0;
    VariantClear(&value);
    // The first match ends the search, and its bind result, even a failure, is returned without
    // trying later monikers.
    if (match)
      return moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                   reinterpret_cast<void**>(filter));
  }
  return VFW_E_NOT_FOUND;
}

HRESULT FindPinByName(IBaseFilter* filter, PIN_DIRECTION direction, const wchar_t* name, IPin** pin) {
  *pin = nullptr;
  dsb::ComPtr<IEnumPins> pins;
  HRESULT hr = filter->EnumPins(pins.Put());
  if (FAILED(hr)) return hr;
  dsb::ComPtr<IPin> p;
  while (pins->Next(1, p.Put(), nullptr) == S_OK) {
    PIN_INFO info;
    if (FAILED(p->QueryPinInfo(&info))) continue;
    // QueryPinInfo adds a reference to the owning filter; only the name and direction are used, so
    // it is released at once.
    if (info.pFilter) info.pFilter->Release();
    if (info.dir == direction && wcscmp(info.achName, name) == 0) {
      *pin = p.Detach();
      return S_OK;
    }
  }
  return VFW_E_NOT_FOUND;
}

HRESULT FirstFreePin(IBaseFilter* filter, PIN_DIRECTION direction, IPin** pin) {
  *pin = nullptr;
  dsb::ComPtr<IEnumPins> pins;
  HRESULT hr = filter->EnumPins(pins.Put());
  if (FAILED(hr)) return hr;
  dsb::ComPtr<IPin> p;
  while (pins->Next(1, p.Put(), nullptr) == S_OK) {
    PIN_DIRECTION d;
    dsb::ComPtr<IPin> peer;
    // A pin counts as free when ConnectedTo does not return S_OK; pins whose direction cannot be
    // queried are passed over.
    if (SUCCEEDED(p->QueryDirection(&d)) && d == direction && p->ConnectedTo(peer.Put()) != S_OK) {
      *pin = p.Detach();
      return S_OK;
    }
  }
  return VFW_E_NOT_FOUND;
}

namespace {
// The order is Left, Right, Top, Bottom, FrameRate, so index 1 is Right and index 2 is Top.
const char* const kNames[5] = {"Left", "Right", "Top", "Bottom", "FrameRate"};
}

bool WriteCaptureRegion(int left, int top, int right, int bottom, int frame_rate) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, proto::kCaptureSourceKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  // Listed in kNames order (right before top), not in the parameter order.
  const int values[5] = {left, right, top, bottom, frame_rate};
  bool ok = true;
  // After the first failed write, short-circuiting skips the remaining values and the function
  // returns false.
  for (int i = 0; i < 5; ++i) {
    // A negative int is stored as its two's-complement DWORD, so -5 is written as 0xFFFFFFFB.
    DWORD v = static_cast<DWORD>(values[i]);
    ok = ok && RegSetValueExA(key, kNames[i], 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v),
                              sizeof v) == ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return ok;
}

CaptureRegionBackup::CaptureRegionBackup() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, proto::kCaptureSourceKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
    return;
  // Recording that the key existed makes the destructor restore its values instead of deleting the
  // key.
  existed_ = true;
  for (int i = 0; i < 5; ++i) {
    // present_ is true only for a value of type REG_DWORD; a value of any other type counts as
    // absent and is deleted on restore.
    DWORD type = 0, size = sizeof values_[i];
    present_[i] = RegQueryValueExA(key, kNames[i], nullptr, &type,
                                   reinterpret_cast<BYTE*>(&values_[i]), &size) == ERROR_SUCCESS &&
                  type == REG_DWORD;
  }
  RegCloseKey(key);
}

CaptureRegionBackup::~CaptureRegionBackup() {
  if (!existed_) {
    // The key did not exist before the backup, so it is removed. RegDeleteKeyA removes only a key
    // that has no subkeys.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, proto::kCaptureSourceKey);
    return;
  }
  HKEY key = nullptr;
  // If the key cannot be opened, nothing is restored.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, proto::kCaptureSourceKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
    return;
  for (int i = 0; i < 5; ++i) {
    if (present_[i])
      RegSetValueExA(key, kNames[i], 0, REG_DWORD, reinterpret_cast<const BYTE*>(&values_[i]),
                     sizeof values_[i]);
    else
      RegDeleteValueA(key, kNames[i]);
  }
  RegCloseKey(key);
}

HRESULT CaptureGraph::Build(const std::wstring& file, const char** step) {
  // When the caller passes null, step points at a local, so every *step write below stays valid.
  const char* dummy;
  if (!step) step = &dummy;
  *step = "filter graph";
  HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                graph.PutVoid());
  if (FAILED(hr)) return hr;
  hr = graph.As(control, IID_IMediaControl);
  if (FAILED(hr)) return hr;

  *step = "find URevazaDarture";
  hr = FindFilterByName(CLSID_VideoInputDeviceCategory, L"URevazaDarture", source.Put());
  if (FAILED(hr)) return hr;
  *step = "add source";
  hr = graph->AddFilter(source.Get(), L"URevazaDarture");
  if (FAILED(hr)) return hr;

  *step = "AVI Mux";
  hr = CoCreateInstance(CLSID_AviDest, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, mux.PutVoid());
  if (SUCCEEDED(hr)) hr = graph->AddFilter(mux.Get(), L"AVI Mux");
  if (FAILED(hr)) return hr;
  *step = "file writer";
  hr = CoCreateInstance(CLSID_FileWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                        writer.PutVoid());
  if (SUCCEEDED(hr)) hr = graph->AddFilter(writer.Get(), L"File writer");
  if (FAILED(hr)) return hr;
  *step = "SetFileName";
  hr = SetFile(file);
  if (FAILED(hr)) return hr;

  dsb::ComPtr<IConfigInterleaving> interleaving;
  *step = "interleaving";
  // A mux without IConfigInterleaving, or a refused INTERLEAVE_FULL, ends Build.
  hr = mux.As(interleaving, IID_IConfigInterleaving);
  if (SUCCEEDED(hr)) hr = interleaving->put_Mode(INTERLEAVE_FULL);
  if (FAILED(hr)) return hr;

  // The mux's output first: Wine's AVI Mux fails if it is connected after an input.
  dsb::ComPtr<IPin> mux_out, writer_in, mux_in;
  *step = "mux output pin";
  hr = FirstFreePin(mux.Get(), PINDIR_OUTPUT, mux_out.Put());
  if (FAILED(hr)) return hr;
  *step = "writer input pin";
  hr = FindPinByName(writer.Get(), PINDIR_INPUT, L"in", writer_in.Put());
  if (FAILED(hr)) return hr;
  *step = "connect mux to writer";
  hr = graph->ConnectDirect(mux_out.Get(), writer_in.Get(), nullptr);
  if (FAILED(hr)) return hr;

  *step = "capture pin";
  // The source's output pin named "Capture" is kept in the capture member, which the format and
  // counter methods use later.
  hr = FindPinByName(source.Get(), PINDIR_OUTPUT, L"Capture", capture.Put());
  if (FAILED(hr)) return hr;
  *step = "mux input pin";
  hr = FirstFreePin(mux.Get(), PINDIR_INPUT, mux_in.Put());
  if (FAILED(hr)) return hr;
  *step = "connect source to mux";
  // This connection's result is Build's result; regions that offer no format fail here with step
  // still naming it.
  return graph->ConnectDirect(capture.Get(), mux_in.Get(), nullptr);
}

HRESULT CaptureGraph::SetCaptureFormat(int bits) {
  dsb::ComPtr<IAMStreamConfig> config;
  HRESULT hr = capture.As(config, IID_IAMStreamConfig);
  if (FAILED(hr)) return hr;
  int count = 0, size = 0;
  hr = config->GetNumberOfCapabilities(&count, &size);
  if (FAILED(hr)) return hr;
  // The caps structure is filled through a byte pointer, so any other reported size is refused
  // with E_UNEXPECTED before GetStreamCaps is called.
  if (size != sizeof(VIDEO_STREAM_CONFIG_CAPS)) return E_UNEXPECTED;
  for (int i = 0; i < count; ++i) {
    AM_MEDIA_TYPE* mt = nullptr;
    VIDEO_STREAM_CONFIG_CAPS caps;
    if (config->GetStreamCaps(i, &mt, reinterpret_cast<BYTE*>(&caps)) != S_OK) continue;
    // pbFormat is read as a VIDEOINFOHEADER, and only its bit count is compared. The first
    // capability with matching bits is applied and SetFormat's result is returned.
    bool match = reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat)->bmiHeader.biBitCount == bits;
    if (match) hr = config->SetFormat(mt);
    // Each media type and its format block are freed before moving to the next capability or
    // returning.
    CoTaskMemFree(mt->pbFormat);
    CoTaskMemFree(mt);
    if (match) return hr;
  }
  return VFW_E_INVALIDMEDIATYPE;
}

HRESULT CaptureGraph::SetFile(const std::wstring& file) {
  dsb::ComPtr<IFileSinkFilter> sink;
  HRESULT hr = writer.As(sink, IID_IFileSinkFilter);
  if (FAILED(hr)) return hr;
  return sink->SetFileName(file.c_str(), nullptr);
}

HRESULT CaptureGraph::Run() { return control->Run(); }

HRESULT CaptureGraph::Stop() { return control->Stop(); }

long CaptureGraph::Delivered() {
  dsb::ComPtr<IAMDroppedFrames> frames;
  long n = -1;
  // n stays -1 when the capture pin offers no IAMDroppedFrames.
  if (SUCCEEDED(capture.As(frames, IID_IAMDroppedFrames))) frames->GetNumNotDropped(&n);
  return n;
}

long CaptureGraph::Dropped() {
  dsb::ComPtr<IAMDroppedFrames> frames;
  long n = -1;
  if (SUCCEEDED(capture.As(frames, IID_IAMDroppedFrames))) frames->GetNumDropped(&n);
  return n;
}

HRESULT CaptureGraph::Format(int* width, int* height, int* bits, REFERENCE_TIME* frame_time) {
  AM_MEDIA_TYPE mt;
  // ConnectionMediaType fails on an unconnected pin, and that failure is returned as is.
  HRESULT hr = capture->ConnectionMediaType(&mt);
  if (FAILED(hr)) return hr;
  // Only FORMAT_VideoInfo is decoded. AvgTimePerFrame is in 100-ns units, so 10 fps reads 1000000.
  if (mt.formattype == FORMAT_VideoInfo && mt.pbFormat) {
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.pbFormat);
    *width = vih->bmiHeader.biWidth;
    *height = vih->bmiHeader.biHeight;
    *bits = vih->bmiHeader.biBitCount;
    *frame_time = vih->AvgTimePerFrame;
  } else {
    hr = E_UNEXPECTED;
  }
  // After ConnectionMediaType the format block and pUnk belong to the caller, so both are released
  // on every path past the call.
  if (mt.pbFormat) CoTaskMemFree(mt.pbFormat);
  if (mt.pUnk) mt.pUnk->Release();
  return hr;
}
