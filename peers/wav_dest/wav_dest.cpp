/*
 * Implements the WAV Dest renderer. The input pin accepts audio with a usable wave format block
 * and passes samples and end of stream to the filter. When streaming starts, OpenFile creates the
 * file and writes a header that reserves room with a data size of 0. Write then appends each
 * sample behind the header under file_mutex_, up to the largest size a WAV file allows. FinishFile
 * runs at end of stream and again at stop; it pads or trims the data, rewrites the header with the
 * real sizes and closes the file. The file name can be changed only while the filter is stopped.
 */
#include "peers/wav_dest/wav_dest.h"

#include <cstring>
#include <new>

#include "peers/dshow_base/file_sink.h"
#include "peers/dshow_base/module.h"
#include "peers/wav_dest/wav_header.h"

// {FC9110A8-A32E-4DF5-8BD2-6025BEFB5C5B}
const CLSID CLSID_TavloWavDest = {
    0xfc9110a8, 0xa32e, 0x4df5, {0x8b, 0xd2, 0x60, 0x25, 0xbe, 0xfb, 0x5c, 0x5b}};

namespace {

// Bytes of the fmt chunk for a connected type (0: not a usable wave format).
uint32_t FmtBytes(const AM_MEDIA_TYPE& mt) {
  // Anything but a WAVEFORMATEX block of at least 16 bytes yields 0, and CheckMediaType and
  // OpenFile then refuse the type.
  if (mt.formattype != FORMAT_WaveFormatEx || !mt.pbFormat || mt.cbFormat < 16) return 0;
  const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
  // cbSize is read only when the block is long enough to hold it. A 16-byte block with a non-PCM
  // tag counts 0 extra bytes, asks for 18 and gets 0.
  uint16_t extra = mt.cbFormat >= sizeof(WAVEFORMATEX) ? wf->cbSize : 0;
  return wav::FmtChunkBytes(wf->wFormatTag, extra, mt.cbFormat);
}

}  // namespace

// ----------------------------------------------------------------------------- WavDestInputPin

WavDestInputPin::WavDestInputPin(WavDestFilter* filter) : InputPin(filter, L"In"), owner_(filter) {}

HRESULT WavDestInputPin::CheckMediaType(const AM_MEDIA_TYPE& mt) {
  if (mt.majortype != MEDIATYPE_Audio) return S_FALSE;
  uint32_t fmt = FmtBytes(mt);
  if (fmt == 0) return S_FALSE;
  const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
  // The format block is complete, but a zero channel count, rate or block size still refuses the
  // type.
  if (wf->nChannels == 0 || wf->nSamplesPerSec == 0 || wf->nBlockAlign == 0) return S_FALSE;
  return S_OK;
}

HRESULT WavDestInputPin::OnReceive(IMediaSample* sample) { return owner_->Write(sample); }

HRESULT WavDestInputPin::OnEndOfStream() {
  owner_->EndOfStream();
  return S_OK;
}

// ------------------------------------------------------------------------------- WavDestFilter

WavDestFilter::WavDestFilter() : Filter(CLSID_TavloWavDest, L"WAV Dest"), input_(this) {}

// Closes a handle that FinishFile has not already closed.
WavDestFilter::~WavDestFilter() {
  std::lock_guard<std::mutex> lock(file_mutex_);
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
}

// On allocation failure *object is left unchanged.
HRESULT WavDestFilter::Create(IUnknown** object) {
  auto* filter = new (std::nothrow) WavDestFilter();
  if (!filter) return E_OUTOFMEMORY;
  *object = static_cast<IBaseFilter*>(filter);
  return S_OK;
}

// Both file-sink interfaces are served by the same IFileSinkFilter2 pointer, with a reference
// added for the caller. Every other interface goes to the base filter.
HRESULT WavDestFilter::QueryExtra(REFIID iid, void** out) {
  if (iid == IID_IFileSinkFilter || iid == IID_IFileSinkFilter2) {
    *out = static_cast<IFileSinkFilter2*>(this);
    AddRef();
    return S_OK;
  }
  return Filter::QueryExtra(iid, out);
}

STDMETHODIMP WavDestFilter::SetFileName(LPCOLESTR name, const AM_MEDIA_TYPE*) {
  if (!name) return E_POINTER;
  // An empty name and a name of MAX_PATH characters or more give E_INVALIDARG.
  if (!*name || wcslen(name) >= MAX_PATH) return E_INVALIDARG;
  dsb::AutoLock lock(Lock());
  // OnStreamStart reads file_name_ when streaming begins, so the name may change only while the
  // filter is stopped.
  if (State() != State_Stopped) return VFW_E_WRONG_STATE;
  file_name_ = name;
  return S_OK;
}

STDMETHODIMP WavDestFilter::GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* mt) {
  if (!name) return E_POINTER;
  dsb::AutoLock lock(Lock());
  *name = nullptr;
  if (mt) {
    // The type is zeroed first, so an unconnected pin reports an empty type.
    std::memset(mt, 0, sizeof *mt);
    if (input_.IsConnected()) {
      HRESULT hr = dsb::CopyMediaType(*mt, input_.CurrentType());
      if (FAILED(hr)) return hr;
    }
  }
  if (file_name_.empty()) return E_FAIL;
  HRESULT hr = dsb::CopyFileNameOut(file_name_, name);
  // If the name cannot be copied out, the type copied above is freed again, so the caller owns
  // nothing after a failure.
  if (FAILED(hr) && mt) dsb::FreeMediaTypeContents(*mt);
  return hr;
}

STDMETHODIMP WavDestFilter::SetMode(DWORD flags) {
  // Any bit other than AM_FILE_OVERWRITE gives E_INVALIDARG. mode_ is only stored and reported
  // back, because OpenFile always uses CREATE_ALWAYS.
  if (flags & ~static_cast<DWORD>(AM_FILE_OVERWRITE)) return E_INVALIDARG;
  dsb::AutoLock lock(Lock());
  mode_ = flags;
  return S_OK;
}

STDMETHODIMP WavDestFilter::GetMode(DWORD* flags) {
  if (!flags) return E_POINTER;
  dsb::AutoLock lock(Lock());
  *flags = mode_;
  return S_OK;
}

HRESULT WavDestFilter::OnStreamStart() {
  // With an unconnected pin, streaming starts without creating a file.
  if (!input_.IsConnected()) return S_OK;  // nothing to write
  if (file_name_.empty()) {
    dsb::DebugLog(L"WAV Dest: no file name set; cannot record");
    return E_FAIL;
  }
  return OpenFile();
}

// If EndOfStream has already closed the file, FinishFile returns at once, so a later stop writes
// nothing twice.
void WavDestFilter::OnStreamStop() { FinishFile(); }

HRESULT WavDestFilter::OpenFile() {
  const AM_MEDIA_TYPE& mt = input_.CurrentType();
  uint32_t fmt_bytes = FmtBytes(mt);
  if (fmt_bytes == 0) return VFW_E_INVALIDMEDIATYPE;
  std::lock_guard<std::mutex> lock(file_mutex_);
  // A handle left open from an earlier run is closed first. CREATE_ALWAYS then truncates any
  // existing file.
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  file_ = CreateFileW(file_name_.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    dsb::DebugLog(L"WAV Dest: cannot create %ls (error %lu)", file_name_.c_str(), error);
    return HRESULT_FROM_WIN32(error);
  }
  // Only fmt_bytes of the block are kept. A PCM block of 18 bytes, for example, keeps its first
  // 16.
  fmt_.assign(mt.pbFormat, mt.pbFormat + fmt_bytes);
  data_bytes_ = 0;
  max_data_bytes_ = wav::MaxDataBytes(fmt_bytes);
  full_ = failed_ = false;
  // The header's length depends only on fmt_bytes, so the final header written at offset 0
  // replaces exactly these bytes.
  std::vector<uint8_t> header = wav::Header(fmt_.data(), fmt_bytes, 0);
  HRESULT hr = WriteAt(0, header.data(), static_cast<DWORD>(header.size()));
  // After a failed header write the file is deleted and file_ is reset, so Write and FinishFile
  // then do nothing.
  if (FAILED(hr)) {
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    DeleteFileW(file_name_.c_str());
  }
  return hr;
}

// Every write seeks to an absolute offset first. A short write is reported as ERROR_DISK_FULL.
HRESULT WavDestFilter::WriteAt(uint64_t offset, const void* data, DWORD bytes) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  DWORD written = 0;
  if (!SetFilePointerEx(file_, at, nullptr, FILE_BEGIN) ||
      !WriteFile(file_, data, bytes, &written, nullptr))
    return HRESULT_FROM_WIN32(GetLastError());
  return written == bytes ? S_OK : HRESULT_FROM_WIN32(ERROR_DISK_FULL);
}

HRESULT WavDestFilter::Write(IMediaSample* sample) {
  BYTE* data = nullptr;
  if (FAILED(sample->GetPointer(&data)) || !data) return E_POINTER;
  long length = sample->GetActualDataLength();
  // Empty samples are accepted without touching the file.
  if (length <= 0) return S_OK;
  std::lock_guard<std::mutex> lock(file_mutex_);
  // Before the file is opened, or after a failed write, samples are discarded with S_FALSE.
  if (file_ == INVALID_HANDLE_VALUE || failed_) return S_FALSE;
  // With a 16-byte fmt chunk, max_data_bytes_ is 4294967258. With 4294967000 bytes already
  // written, a 1000-byte sample writes 258 bytes, and the message below is logged only the first
  // time.
  uint64_t room = max_data_bytes_ - data_bytes_;
  DWORD bytes = static_cast<DWORD>(static_cast<uint64_t>(length) < room ? length : room);
  if (bytes < static_cast<DWORD>(length) && !full_) {
    full_ = true;
    dsb::DebugLog(L"WAV Dest: %ls reached the largest size a WAV file can have; the rest is "
                  L"not written", file_name_.c_str());
  }
  if (bytes == 0) return S_OK;
  // Each sample lands right behind the header plus all the audio written so far.
  HRESULT hr = WriteAt(wav::HeaderBytes(static_cast<uint32_t>(fmt_.size())) + data_bytes_, data, bytes);
  if (FAILED(hr)) {
    failed_ = true;
    dsb::DebugLog(L"WAV Dest: writing %ls failed (0x%08lX)", file_name_.c_str(),
                  static_cast<unsigned long>(hr));
    // failed_ stops every later write, and FinishFile trims the file when it ends.
    NotifyEvent(EC_ERRORABORT, hr, 0);
    return hr;
  }
  data_bytes_ += bytes;
  return S_OK;
}

void WavDestFilter::EndOfStream() {
  FinishFile();
  // The file is complete before EC_COMPLETE is sent.
  NotifyEvent(EC_COMPLETE, S_OK, 0);
}

void WavDestFilter::FinishFile() {
  std::lock_guard<std::mutex> lock(file_mutex_);
  if (file_ == INVALID_HANDLE_VALUE) return;
  uint32_t fmt_bytes = static_cast<uint32_t>(fmt_.size());
  HRESULT hr = S_OK;
  if (failed_) {
    // A write failed (drive full or gone): the file ends with the last sample written whole,
    // on an even offset without a pad byte (no room may be left for one); cutting off the
    // half-written rest frees its room for the header below.
    data_bytes_ &= ~uint64_t(1);
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(wav::HeaderBytes(fmt_bytes) + data_bytes_);
    // The file is cut at the header plus the even data size.
    if (!SetFilePointerEx(file_, end, nullptr, FILE_BEGIN) || !SetEndOfFile(file_))
      hr = HRESULT_FROM_WIN32(GetLastError());
  } else if (data_bytes_ & 1u) {  // RIFF chunks end on even offsets
    // The pad byte follows the audio; the RIFF size counts it and the data size does not.
    const uint8_t pad = 0;
    hr = WriteAt(wav::HeaderBytes(fmt_bytes) + data_bytes_, &pad, 1);
  }
  std::vector<uint8_t> header = wav::Header(fmt_.data(), fmt_bytes, data_bytes_);
  // The header is rewritten only if the padding or trimming succeeded.
  if (SUCCEEDED(hr)) hr = WriteAt(0, header.data(), static_cast<DWORD>(header.size()));
  // A close error is reported only if nothing failed before it. file_ is reset either way.
  if (!CloseHandle(file_) && SUCCEEDED(hr)) hr = HRESULT_FROM_WIN32(GetLastError());
  file_ = INVALID_HANDLE_VALUE;
  if (FAILED(hr))
    dsb::DebugLog(L"WAV Dest: cannot complete %ls (0x%08lX)", file_name_.c_str(),
                  static_cast<unsigned long>(hr));
  else
    dsb::DebugLog(L"WAV Dest: wrote %llu bytes of audio to %ls",
                  static_cast<unsigned long long>(data_bytes_), file_name_.c_str());
}
