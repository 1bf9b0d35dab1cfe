#include "peers/asf_writer/asf_file.h"

#include <objbase.h>

#include "peers/common/file_sink.h"

namespace {

HRESULT LastError() {
  const DWORD error = GetLastError();
  return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

}  // namespace

HRESULT AsfFile::Open(const std::wstring& path, const std::vector<AsfStreamSpec>& streams,
                      bool index) {
  Close();
  std::lock_guard<std::mutex> lock(mutex_);
  // Others may read the file while it grows (the recorder shows its size every second).
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return LastError();
  GUID id;
  if (FAILED(CoCreateGuid(&id))) id = GUID_NULL;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const uint64_t created = (uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  mux_ = AsfMux();
  last_ = AsfFigures();
  if (!mux_.Begin(streams, reinterpret_cast<const uint8_t*>(&id), created, index,
                  [file](const uint8_t* data, size_t size) { return peers::WriteAll(file, data, size); })) {
    const HRESULT hr = mux_.Failed() ? LastError() : E_INVALIDARG;
    CloseHandle(file);
    DeleteFileW(path.c_str());
    return hr;
  }
  file_ = file;
  return S_OK;
}

HRESULT AsfFile::Add(size_t streamIndex, const uint8_t* data, uint32_t size, int64_t time,
                     int64_t duration, bool key) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_ == INVALID_HANDLE_VALUE) return S_FALSE;
  if (mux_.Failed()) return E_FAIL;
  return mux_.Add(streamIndex, data, size, time, duration, key) ? S_OK : LastError();
}

HRESULT AsfFile::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_ == INVALID_HANDLE_VALUE) return S_FALSE;
  HRESULT hr = S_OK;
  if (!mux_.End()) hr = LastError();
  if (mux_.Failed()) {
    // A write failed (drive full or gone): the piece it left half written is cut off, which
    // frees its room, and the header below then counts the packets written whole.
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(mux_.Figures().bytes);
    if (!SetFilePointerEx(file_, end, nullptr, FILE_BEGIN) || !SetEndOfFile(file_)) {
      CloseHandle(file_);
      file_ = INVALID_HANDLE_VALUE;
      last_ = mux_.Figures();
      return FAILED(hr) ? hr : E_FAIL;
    }
  }
  // The header written first held no figures yet: write it again over itself.
  const std::vector<uint8_t> header = mux_.Header();
  const HRESULT ended = hr;
  if ((SUCCEEDED(hr) || mux_.Failed()) &&
      (SetFilePointer(file_, 0, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER ||
       !peers::WriteAll(file_, header.data(), header.size())))
    hr = LastError();
  if (FAILED(ended)) hr = ended;
  if (!CloseHandle(file_) && SUCCEEDED(hr)) hr = LastError();
  file_ = INVALID_HANDLE_VALUE;
  last_ = mux_.Figures();
  return hr;
}

AsfFigures AsfFile::Figures() {
  std::lock_guard<std::mutex> lock(mutex_);
  return file_ == INVALID_HANDLE_VALUE ? last_ : mux_.Figures();
}
