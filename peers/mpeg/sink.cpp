/*
 * Writes its one input, an MPEG-2 program stream or MPEG-1 system stream, to a file. SetFileName
 * stores a checked path while stopped, and OnStreamStart opens a SinkFile in the configured write
 * mode. Write forwards each sample's bytes and stop time under file_lock_, and OnStreamStop
 * finishes the file. A failed open or write sets refused_, so the rest of the run drops its
 * samples after one EC_ERRORABORT.
 */
#include "peers/mpeg/sink.h"

#include <cstring>
#include <new>

#include "peers/dshow_base/file_sink.h"
#include "peers/dshow_base/module.h"
#include "peers/mpeg/mpeg_types.h"

const CLSID CLSID_StandInMpegSink = {
    0x5c1e3b45, 0x7a0d, 0x4c55, {0x9e, 0x3b, 0x2a, 0x6f, 0x0d, 0x7c, 0x8e, 0x11}};

namespace {
const wchar_t kName[] = L"MainConcept Sink Filter";
// The one parameter, write_mode, an integer that OnStreamStart reads as index 0.
const ModuleParam kParams[] = {
    {&kSinkParamWriteMode, L"write_mode", VT_I4, 0, 0, 2, false},
};
// Longer names than this are refused (the extended-length limit of Windows paths).
constexpr size_t kMaxPath = 32767;
}  // namespace

SinkInputPin::SinkInputPin(SinkFilter* filter) : dsb::InputPin(filter, L"Input"), owner_(filter) {}

HRESULT SinkInputPin::CheckMediaType(const AM_MEDIA_TYPE& mt) {
  return mt.majortype == MEDIATYPE_Stream &&
                 (mt.subtype == kSubtypeMpeg2Program || mt.subtype == MEDIASUBTYPE_MPEG1System)
             ? S_OK
             : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT SinkInputPin::OnReceive(IMediaSample* sample) { return owner_->Write(sample); }

HRESULT SinkInputPin::OnEndOfStream() {
  // The file stays open after EC_COMPLETE; it is closed when the stream stops.
  owner_->NotifyEvent(EC_COMPLETE, S_OK, 0);
  return S_OK;
}

SinkFilter::SinkFilter()
    : dsb::Filter(CLSID_StandInMpegSink, kName), ModuleConfigImpl(kName, kParams, 1), pin_(this) {}

HRESULT SinkFilter::Create(IUnknown** object) {
  auto* filter = new (std::nothrow) SinkFilter();
  if (!filter) return E_OUTOFMEMORY;
  *object = static_cast<IBaseFilter*>(filter);
  return S_OK;
}

HRESULT SinkFilter::QueryExtra(REFIID iid, void** out) {
  // The two interfaces cast here share the AddRef at the end; the module config and base class
  // paths return before it.
  if (iid == IID_IFileSinkFilter || iid == IID_IFileSinkFilter2) {
    *out = static_cast<IFileSinkFilter2*>(this);
  } else if (iid == IID_IAMFilterMiscFlags) {
    *out = static_cast<IAMFilterMiscFlags*>(this);
  } else if (QueryModuleConfig(iid, out)) {
    return S_OK;
  } else {
    return dsb::Filter::QueryExtra(iid, out);
  }
  AddRef();
  return S_OK;
}

STDMETHODIMP SinkFilter::SetFileName(LPCOLESTR name, const AM_MEDIA_TYPE*) {
  if (!name) return E_POINTER;
  const std::wstring path(name);
  // A name is stored only after CheckWritable succeeds, so a failing call keeps the previous name.
  if (path.empty() || path.size() > kMaxPath) return E_INVALIDARG;
  dsb::AutoLock lock(Lock());
  if (State() != State_Stopped) return VFW_E_NOT_STOPPED;
  HRESULT hr = CheckWritable(path);
  if (FAILED(hr)) {
    dsb::DebugLog(L"%ls: cannot write %ls (0x%08lX)", kName, path.c_str(), static_cast<unsigned long>(hr));
    return hr;
  }
  name_ = path;
  dsb::DebugLog(L"%ls: file name %ls", kName, path.c_str());
  return S_OK;
}

STDMETHODIMP SinkFilter::GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* mt) {
  if (!name) return E_POINTER;
  *name = nullptr;
  // Outputs are cleared first, so any failure leaves a null name and a zeroed type. The reported
  // subtype is always the program stream one.
  if (mt) std::memset(mt, 0, sizeof *mt);
  dsb::AutoLock lock(Lock());
  if (name_.empty()) return E_FAIL;
  HRESULT hr = dsb::CopyFileNameOut(name_, name);
  if (FAILED(hr)) return hr;
  if (mt) {
    mt->majortype = MEDIATYPE_Stream;
    mt->subtype = kSubtypeMpeg2Program;
    mt->formattype = FORMAT_None;
  }
  return S_OK;
}

STDMETHODIMP SinkFilter::SetMode(DWORD flags) {
  // Any flag other than AM_FILE_OVERWRITE is refused.
  if (flags & ~static_cast<DWORD>(AM_FILE_OVERWRITE)) return E_INVALIDARG;
  dsb::AutoLock lock(Lock());
  flags_ = flags;
  return S_OK;
}

STDMETHODIMP SinkFilter::GetMode(DWORD* flags) {
  if (!flags) return E_POINTER;
  dsb::AutoLock lock(Lock());
  *flags = flags_;
  return S_OK;
}

HRESULT SinkFilter::OnStreamStart() {
  // An unconnected sink opens no file for the run.
  if (!pin_.IsConnected()) return S_OK;
  const auto mode = static_cast<WriteMode>(static_cast<int>(Committed(0)));
  std::wstring note = L"no file name set";
  std::lock_guard<std::mutex> lock(file_lock_);
  // An empty name counts as an open failure with the default note. Either failure is logged with
  // the file's clock offset and reported by event, while the state change still succeeds.
  HRESULT hr = name_.empty() ? E_FAIL : file_.Open(name_, mode, &note);
  refused_ = FAILED(hr);
  dsb::DebugLog(L"%ls: write mode %d, %ls: %ls (0x%08lX), clock from %.3f s", kName,
                static_cast<int>(mode), name_.c_str(), note.c_str(), static_cast<unsigned long>(hr),
                file_.Offset90() / 90000.0);
  if (refused_) NotifyEvent(EC_ERRORABORT, hr, 0);
  return S_OK;
}

void SinkFilter::OnStreamStop() {
  std::lock_guard<std::mutex> lock(file_lock_);
  // A run that never opened a file has nothing to finish.
  if (!file_.IsOpen()) return;
  const uint64_t written = file_.BytesWritten();
  HRESULT hr = file_.Finish();
  dsb::DebugLog(L"%ls: closed %ls, %llu bytes written in this run (0x%08lX)", kName, name_.c_str(),
                static_cast<unsigned long long>(written), static_cast<unsigned long>(hr));
}

HRESULT SinkFilter::Write(IMediaSample* sample) {
  BYTE* data = nullptr;
  if (FAILED(sample->GetPointer(&data))) return E_POINTER;
  const long size = sample->GetActualDataLength();
  // Empty samples are skipped, and a sample without times passes stop -1 to SinkFile::Write.
  if (size <= 0) return S_OK;
  REFERENCE_TIME start = 0, stop = -1;
  if (FAILED(sample->GetTime(&start, &stop))) stop = -1;
  std::lock_guard<std::mutex> lock(file_lock_);
  if (refused_) return S_OK;  // reported when the run started
  HRESULT hr = file_.Write(data, static_cast<size_t>(size), stop);
  if (FAILED(hr)) {
    // A full disk, say: report once, keep what was written, discard the rest.
    refused_ = true;
    NotifyEvent(EC_ERRORABORT, hr, 0);
    dsb::DebugLog(L"%ls: writing failed (0x%08lX); the rest of the run is discarded", kName,
                  static_cast<unsigned long>(hr));
  }
  // S_OK in every case keeps upstream delivering; failures reach the graph only as events.
  return S_OK;
}
