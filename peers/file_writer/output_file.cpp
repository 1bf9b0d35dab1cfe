/*
 * Wraps one Win32 file handle behind a mutex, so the streaming thread's sample writes and IStream
 * calls from another thread cannot interleave. Write and Read use and advance a private position_,
 * while WriteAt leaves position_ untouched. Every access sets the handle's pointer explicitly
 * before reading or writing, because the handle's own pointer is shared by both paths. WriteLocked
 * tracks the end of the furthest complete write and records a failure, and Close then cuts the
 * file back to that end before closing the handle.
 */
#include "peers/file_writer/output_file.h"

#include <objidl.h>

#include "peers/dshow_base/module.h"

HRESULT OutputFile::Open(const std::wstring& path) {
  // Close takes the mutex itself, so it must run before the lock here; std::mutex is not
  // recursive.
  Close();
  std::lock_guard<std::mutex> lock(mutex_);
  // Others may read the file while it is written (the recorder shows its size).
  file_ = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                      nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    dsb::DebugLog(L"File writer: cannot create %ls (error %lu)", path.c_str(), error);
    return HRESULT_FROM_WIN32(error);
  }
  // Every counter restarts for each file, so a failure flag from the previous file cannot cut the
  // new one.
  path_ = path;
  position_ = 0;
  bytes_written_ = 0;
  whole_end_ = 0;
  write_failed_ = false;
  return S_OK;
}

void OutputFile::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_ == INVALID_HANDLE_VALUE) return;
  if (write_failed_) {
    // A write failed (drive full or gone): the file ends after the furthest write that went in
    // whole, without the piece left half written.
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(whole_end_);
    // Example: a 100-byte write at 0 followed by a write at 100 that fails leaves whole_end_ at
    // 100, so anything the failed write put past byte 100 is cut off.
    if (!SetFilePointerEx(file_, end, nullptr, FILE_BEGIN) || !SetEndOfFile(file_))
      dsb::DebugLog(L"File writer: cannot cut %ls back to %llu bytes (error %lu)", path_.c_str(),
                    static_cast<unsigned long long>(whole_end_), GetLastError());
  }
  CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
  dsb::DebugLog(L"File writer: closed %ls, %llu bytes written", path_.c_str(),
                static_cast<unsigned long long>(bytes_written_));
}

bool OutputFile::IsOpen() {
  std::lock_guard<std::mutex> lock(mutex_);
  return file_ != INVALID_HANDLE_VALUE;
}

HRESULT OutputFile::WriteLocked(uint64_t position, const void* data, uint32_t size,
                                uint32_t* written) {
  if (written) *written = 0;
  if (file_ == INVALID_HANDLE_VALUE) return E_UNEXPECTED;
  LARGE_INTEGER where;
  where.QuadPart = static_cast<LONGLONG>(position);
  if (!SetFilePointerEx(file_, where, nullptr, FILE_BEGIN))
    return HRESULT_FROM_WIN32(GetLastError());
  DWORD done = 0;
  // A zero-byte write skips WriteFile but still counts as whole, and it can move whole_end_ up to
  // position.
  if (size && !WriteFile(file_, data, size, &done, nullptr)) {
    write_failed_ = true;
    return HRESULT_FROM_WIN32(GetLastError());
  }
  bytes_written_ += done;
  if (written) *written = done;
  // A short write without an error is treated as a full disk.
  if (done != size) {
    write_failed_ = true;
    return HRESULT_FROM_WIN32(ERROR_DISK_FULL);
  }
  // whole_end_ only grows, so rewriting an earlier region such as a header never shrinks it.
  if (position + size > whole_end_) whole_end_ = position + size;
  return S_OK;
}

HRESULT OutputFile::WriteAt(uint64_t position, const void* data, uint32_t size, uint32_t* written) {
  std::lock_guard<std::mutex> lock(mutex_);
  return WriteLocked(position, data, size, written);
}

HRESULT OutputFile::Write(const void* data, uint32_t size, uint32_t* written) {
  std::lock_guard<std::mutex> lock(mutex_);
  uint32_t done = 0;
  HRESULT hr = WriteLocked(position_, data, size, &done);
  // position_ advances by the bytes actually written, even when the write failed partway.
  position_ += done;
  if (written) *written = done;
  return hr;
}

HRESULT OutputFile::Read(void* data, uint32_t size, uint32_t* read) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (read) *read = 0;
  if (file_ == INVALID_HANDLE_VALUE) return E_UNEXPECTED;
  LARGE_INTEGER where;
  where.QuadPart = static_cast<LONGLONG>(position_);
  if (!SetFilePointerEx(file_, where, nullptr, FILE_BEGIN))
    return HRESULT_FROM_WIN32(GetLastError());
  DWORD done = 0;
  if (size && !ReadFile(file_, data, size, &done, nullptr))
    return HRESULT_FROM_WIN32(GetLastError());
  position_ += done;
  if (read) *read = done;
  // A short read returns S_FALSE with *read set, as at the end of the file.
  return done == size ? S_OK : S_FALSE;
}

HRESULT OutputFile::Seek(int64_t offset, DWORD origin, uint64_t* position) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_ == INVALID_HANDLE_VALUE) return E_UNEXPECTED;
  int64_t base = 0;
  switch (origin) {
    case STREAM_SEEK_SET: base = 0; break;
    case STREAM_SEEK_CUR: base = static_cast<int64_t>(position_); break;
    case STREAM_SEEK_END: {
      LARGE_INTEGER size;
      if (!GetFileSizeEx(file_, &size)) return HRESULT_FROM_WIN32(GetLastError());
      base = size.QuadPart;
      break;
    }
    default: return STG_E_INVALIDFUNCTION;
  }
  int64_t target = base + offset;
  // Seeking past the end is allowed and only moves position_; a target before zero is rejected and
  // position_ stays where it was.
  if (target < 0) return STG_E_INVALIDFUNCTION;
  position_ = static_cast<uint64_t>(target);
  if (position) *position = position_;
  return S_OK;
}

HRESULT OutputFile::SetSize(uint64_t size) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_ == INVALID_HANDLE_VALUE) return E_UNEXPECTED;
  LARGE_INTEGER where;
  where.QuadPart = static_cast<LONGLONG>(size);
  // position_ is left as it was, even if it now lies past the new end.
  if (!SetFilePointerEx(file_, where, nullptr, FILE_BEGIN) || !SetEndOfFile(file_))
    return HRESULT_FROM_WIN32(GetLastError());
  return S_OK;
}

HRESULT OutputFile::Size(uint64_t* size) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_ == INVALID_HANDLE_VALUE) return E_UNEXPECTED;
  LARGE_INTEGER s;
  if (!GetFileSizeEx(file_, &s)) return HRESULT_FROM_WIN32(GetLastError());
  *size = static_cast<uint64_t>(s.QuadPart);
  return S_OK;
}

HRESULT OutputFile::FlushBuffers() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (file_ == INVALID_HANDLE_VALUE) return E_UNEXPECTED;
  return FlushFileBuffers(file_) ? S_OK : HRESULT_FROM_WIN32(GetLastError());
}
