/*
 * Implements the file writer filter. Its single input pin writes each received sample into the
 * filter's OutputFile, either at the offset carried in a byte-stream sample's start time or
 * appended at the current position. The same pin exposes that file as an IStream whose calls map
 * directly onto OutputFile. The filter keeps the file name and mode under its lock, opens a fresh
 * file when streaming starts, and routes write results through Reported, so the first failure of a
 * run raises EC_ERRORABORT.
 */
#include "peers/file_writer/file_writer.h"

#include <cstring>
#include <new>

#include "peers/dshow_base/module.h"

// ------------------------------------------------------------------------------- FileWriterPin

FileWriterPin::FileWriterPin(FileWriterFilter* filter, OutputFile* file)
    : InputPin(filter, L"in"), owner_(filter), file_(file) {}

HRESULT FileWriterPin::QueryExtra(REFIID iid, void** out) {
  // ISequentialStream is answered with the IStream pointer, which serves for both because IStream
  // derives from it.
  if (iid == IID_IStream || iid == IID_ISequentialStream) {
    *out = static_cast<IStream*>(this);
    AddRef();
    return S_OK;
  }
  return InputPin::QueryExtra(iid, out);
}

// A file writer stores whatever it is given.
HRESULT FileWriterPin::CheckMediaType(const AM_MEDIA_TYPE&) { return S_OK; }

HRESULT FileWriterPin::OnReceive(IMediaSample* sample) {
  BYTE* data = nullptr;
  HRESULT hr = sample->GetPointer(&data);
  if (FAILED(hr)) return hr;
  long length = sample->GetActualDataLength();
  if (length <= 0) return S_OK;
  // A byte stream carries its file offset as the sample's start time; anything else is
  // appended where the last write ended.
  REFERENCE_TIME start = 0, stop = 0;
  // A negative start time, or a sample without times, falls back to appending.
  if (CurrentType().majortype == MEDIATYPE_Stream && SUCCEEDED(sample->GetTime(&start, &stop)) &&
      start >= 0) {
    uint32_t written = 0;
    return owner_->Reported(
        file_->WriteAt(static_cast<uint64_t>(start), data, static_cast<uint32_t>(length), &written));
  }
  return owner_->Reported(file_->Write(data, static_cast<uint32_t>(length), nullptr));
}

HRESULT FileWriterPin::OnEndOfStream() {
  // EC_COMPLETE is sent only while running, so an end of stream that arrives when paused or
  // stopped raises no completion.
  if (owner_->State() == State_Running) owner_->NotifyEvent(EC_COMPLETE, S_OK, 0);
  return S_OK;
}

STDMETHODIMP FileWriterPin::Read(void* data, ULONG size, ULONG* read) {
  if (!data) return STG_E_INVALIDPOINTER;
  uint32_t done = 0;
  HRESULT hr = file_->Read(data, size, &done);
  if (read) *read = done;
  return hr;
}

STDMETHODIMP FileWriterPin::Write(const void* data, ULONG size, ULONG* written) {
  // A null buffer is allowed only for a zero-byte write.
  if (!data && size) return STG_E_INVALIDPOINTER;
  uint32_t done = 0;
  // Writes through IStream go through Reported as well, so a failed write from the multiplexer
  // also aborts the graph.
  HRESULT hr = owner_->Reported(file_->Write(data, size, &done));
  if (written) *written = done;
  return hr;
}

STDMETHODIMP FileWriterPin::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) {
  uint64_t where = 0;
  HRESULT hr = file_->Seek(move.QuadPart, origin, &where);
  if (SUCCEEDED(hr) && position) position->QuadPart = where;
  return hr;
}

STDMETHODIMP FileWriterPin::SetSize(ULARGE_INTEGER size) { return file_->SetSize(size.QuadPart); }

STDMETHODIMP FileWriterPin::CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) {
  return E_NOTIMPL;
}

STDMETHODIMP FileWriterPin::Commit(DWORD) { return file_->FlushBuffers(); }

STDMETHODIMP FileWriterPin::Stat(STATSTG* stat, DWORD flags) {
  if (!stat) return STG_E_INVALIDPOINTER;
  // Zeroing first leaves pwcsName null when no name is asked for or when Size fails.
  std::memset(stat, 0, sizeof *stat);
  uint64_t size = 0;
  HRESULT hr = file_->Size(&size);
  if (FAILED(hr)) return hr;
  stat->type = STGTY_STREAM;
  stat->cbSize.QuadPart = size;
  stat->grfMode = STGM_READWRITE;
  if (!(flags & STATFLAG_NONAME)) {
    const std::wstring& path = file_->Path();
    // The byte count includes the terminating null, so a 10-character path copies 22 bytes.
    size_t bytes = (path.size() + 1) * sizeof(wchar_t);
    stat->pwcsName = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (!stat->pwcsName) return STG_E_INSUFFICIENTMEMORY;
    std::memcpy(stat->pwcsName, path.c_str(), bytes);
  }
  return S_OK;
}

// ---------------------------------------------------------------------------- FileWriterFilter

FileWriterFilter::FileWriterFilter() : Filter(CLSID_FileWriter, L"File writer"), pin_(this, &file_) {}

FileWriterFilter::~FileWriterFilter() { file_.Close(); }

HRESULT FileWriterFilter::Create(IUnknown** object) {
  auto* filter = new (std::nothrow) FileWriterFilter();
  if (!filter) return E_OUTOFMEMORY;
  *object = static_cast<IBaseFilter*>(filter);
  return S_OK;
}

HRESULT FileWriterFilter::QueryExtra(REFIID iid, void** out) {
  if (iid == IID_IFileSinkFilter || iid == IID_IFileSinkFilter2) {
    *out = static_cast<IFileSinkFilter2*>(this);
  } else if (iid == IID_IAMFilterMiscFlags) {
    *out = static_cast<IAMFilterMiscFlags*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

HRESULT FileWriterFilter::OnStreamStart() {
  // Each run writes a fresh file: the previous run's file (with the index the multiplexer
  // wrote after stopping) is complete by now.
  if (!pin_.IsConnected()) return S_OK;
  // A connected pin with no name set is an error; an unconnected writer starts without opening
  // anything.
  if (sink_.name.empty()) {
    dsb::DebugLog(L"File writer: no file name set");
    return E_UNEXPECTED;
  }
  // Clearing the flag before Open lets this run report its own first failure, even if an earlier
  // run already reported one.
  reported_failure_ = false;
  // Open closes any file still held from the previous run before creating the new one.
  return file_.Open(sink_.name);
}

HRESULT FileWriterFilter::Reported(HRESULT hr) {
  // exchange lets only one caller see false, so failures from the streaming thread and from
  // IStream calls together raise a single event.
  if (FAILED(hr) && !reported_failure_.exchange(true)) {
    dsb::DebugLog(L"File writer: writing %ls failed (0x%08lx)", sink_.name.c_str(),
                  static_cast<unsigned long>(hr));
    NotifyEvent(EC_ERRORABORT, hr, 0);
  }
  return hr;
}

STDMETHODIMP FileWriterFilter::SetFileName(LPCOLESTR name, const AM_MEDIA_TYPE* mt) {
  if (!name) return E_POINTER;
  if (!*name) return E_INVALIDARG;
  dsb::AutoLock lock(Lock());
  // The name changes only while stopped, because the streaming thread writes to the open file.
  if (State() != State_Stopped) return VFW_E_NOT_STOPPED;
  // The previous file is finished: the multiplexer writes its index while stopping.
  file_.Close();
  HRESULT hr = sink_.Set(name, mt);
  if (SUCCEEDED(hr)) dsb::DebugLog(L"File writer: file name %ls", name);
  return hr;
}

STDMETHODIMP FileWriterFilter::GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* mt) {
  dsb::AutoLock lock(Lock());
  return sink_.GetCur(name, mt);
}

STDMETHODIMP FileWriterFilter::SetMode(DWORD flags) {
  // Any bit other than AM_FILE_OVERWRITE is rejected; zero is accepted.
  if (flags & ~static_cast<DWORD>(AM_FILE_OVERWRITE)) return E_INVALIDARG;
  dsb::AutoLock lock(Lock());
  mode_ = flags;
  return S_OK;
}

STDMETHODIMP FileWriterFilter::GetMode(DWORD* flags) {
  if (!flags) return E_POINTER;
  dsb::AutoLock lock(Lock());
  *flags = mode_;
  return S_OK;
}
