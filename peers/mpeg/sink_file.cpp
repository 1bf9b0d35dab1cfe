#include "peers/mpeg/sink_file.h"

#include <algorithm>

#include "peers/mpeg/program_stream.h"

namespace {
// How much of an existing file's end is read to find where its stream ends.
constexpr uint64_t kTailBytes = 1024 * 1024;

HRESULT LastError() {
  const DWORD e = GetLastError();
  return e ? HRESULT_FROM_WIN32(e) : E_FAIL;
}

bool ReadAt(HANDLE file, uint64_t offset, uint8_t* data, DWORD size) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) return false;
  DWORD read = 0;
  return ReadFile(file, data, size, &read, nullptr) && read == size;
}
}  // namespace

HRESULT CheckWritable(const std::wstring& path) {
  if (path.empty()) return E_INVALIDARG;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    CloseHandle(h);
    return S_OK;
  }
  if (GetLastError() != ERROR_FILE_NOT_FOUND) return LastError();
  h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return LastError();
  CloseHandle(h);
  DeleteFileW(path.c_str());
  return S_OK;
}

HRESULT SinkFile::Open(const std::wstring& path, WriteMode mode, std::wstring* note) {
  Close();
  offset90_ = 0;
  content_end90_ = -1;
  written_ = 0;
  out_.clear();
  // Others may read the file while it is written (the recorder watches its size).
  const DWORD disposition = mode == WriteMode::kReplace ? CREATE_ALWAYS : OPEN_ALWAYS;
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    *note = L"cannot open the file";
    return LastError();
  }
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(h, &size)) {
    HRESULT hr = LastError();
    CloseHandle(h);
    return hr;
  }
  uint64_t start = 0;
  if (size.QuadPart > 0 && mode == WriteMode::kCreateOnly) {
    CloseHandle(h);
    *note = L"the file holds data already; left as it was";
    return HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
  }
  if (size.QuadPart > 0 && mode == WriteMode::kAppend) {
    const uint64_t total = static_cast<uint64_t>(size.QuadPart);
    uint8_t head[14] = {};
    const DWORD head_size = static_cast<DWORD>(std::min<uint64_t>(total, sizeof head));
    if (!ReadAt(h, 0, head, head_size) || !mpeg::StartsWithPack(head, head_size)) {
      CloseHandle(h);
      *note = L"the file is not an MPEG program stream; left as it was";
      return VFW_E_INVALID_FILE_FORMAT;
    }
    const uint64_t tail_at = total > kTailBytes ? total - kTailBytes : 0;
    std::vector<uint8_t> tail(static_cast<size_t>(total - tail_at));
    if (!ReadAt(h, tail_at, tail.data(), static_cast<DWORD>(tail.size()))) {
      HRESULT hr = LastError();
      CloseHandle(h);
      return hr;
    }
    const mpeg::StreamTail end = mpeg::ScanProgramStreamTail(tail.data(), tail.size());
    if (end.found) {
      // Continue after the last whole unit (replacing the end code and any cut-off unit),
      // with the clock where the earlier segments end.
      start = tail_at + end.append_at;
      offset90_ = end.end90;
      *note = L"appending to the program stream";
    } else {
      // An end that cannot be read: keep every byte and add the segment behind it.
      start = total;
      *note = L"appending behind an unreadable end";
    }
  } else {
    *note = mode == WriteMode::kAppend ? L"new file (append mode)" : L"new file";
  }
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(start);
  if (!SetFilePointerEx(h, at, nullptr, FILE_BEGIN)) {
    HRESULT hr = LastError();
    CloseHandle(h);
    return hr;
  }
  file_ = h;
  whole_end_ = start;
  write_failed_ = false;
  retimer_ = mpeg::ProgramStreamRetimer(offset90_);
  return S_OK;
}

HRESULT SinkFile::WriteRaw(const uint8_t* data, size_t size) {
  if (write_failed_) return E_FAIL;
  const size_t whole = size;
  while (size > 0) {
    const DWORD n = static_cast<DWORD>(std::min<size_t>(size, 1 << 24));
    DWORD done = 0;
    if (!WriteFile(file_, data, n, &done, nullptr) || done != n) {
      write_failed_ = true;
      return LastError();
    }
    data += n;
    size -= n;
    written_ += n;
  }
  whole_end_ += whole;
  return S_OK;
}

HRESULT SinkFile::CutToWhole() {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(whole_end_);
  if (!SetFilePointerEx(file_, at, nullptr, FILE_BEGIN) || !SetEndOfFile(file_)) return LastError();
  write_failed_ = false;
  return S_OK;
}

HRESULT SinkFile::Write(const uint8_t* data, size_t size, int64_t content_end) {
  if (!IsOpen()) return VFW_E_WRONG_STATE;
  if (content_end >= 0) content_end90_ = std::max(content_end90_, mpeg::To90k(content_end));
  out_.clear();
  retimer_.Feed(data, size, &out_);
  return WriteRaw(out_.data(), out_.size());
}

HRESULT SinkFile::Finish() {
  if (!IsOpen()) return S_OK;
  if (write_failed_) {
    // A write failed (drive full or gone): what it left half written is cut off, which frees
    // its room, and the stream is ended after its last whole pack when the room allows.
    const HRESULT hr = CutToWhole();
    if (SUCCEEDED(hr)) {
      out_.clear();
      mpeg::WriteProgramEnd(&out_);
      if (FAILED(WriteRaw(out_.data(), out_.size()))) CutToWhole();
    }
    Close();
    return FAILED(hr) ? hr : E_FAIL;
  }
  out_.clear();
  retimer_.Finish(&out_);
  HRESULT hr = WriteRaw(out_.data(), out_.size());
  if (SUCCEEDED(hr) && written_ > 0) {
    // The end pack's clock is where a later segment continues: the end of the content, never
    // before a clock already written.
    int64_t end90 = content_end90_ >= 0 ? offset90_ + content_end90_ : 0;
    end90 = std::max(end90, retimer_.LastScr90());
    out_.clear();
    mpeg::WritePackHeader(static_cast<uint64_t>(end90) * 300, mpeg::kMuxRate, &out_, retimer_.Mpeg1());
    mpeg::WriteProgramEnd(&out_);
    hr = WriteRaw(out_.data(), out_.size());
    // Anything of an earlier end beyond this point goes.
    if (SUCCEEDED(hr) && !SetEndOfFile(file_)) hr = LastError();
  }
  Close();
  return hr;
}

void SinkFile::Close() {
  if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
  file_ = INVALID_HANDLE_VALUE;
}
