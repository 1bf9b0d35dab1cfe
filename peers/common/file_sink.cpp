/*
 * Writes a file through the Win32 API while tracking two offsets. position_ follows the file
 * pointer through writes and seeks. written_end_ keeps the furthest end any whole write reached,
 * which CutToWritten truncates back to.
 */
#include "peers/common/file_sink.h"

namespace peers {

bool WriteAll(HANDLE file, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size) {
    // Capped at 1 GiB per call since WriteFile takes a DWORD count.
    const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(file, p, chunk, &written, nullptr) || written != chunk) return false;
    p += chunk;
    size -= chunk;
  }
  return true;
}

bool FileSink::Create(const std::wstring& path, DWORD share) {
  Close();
  file_ = CreateFileW(path.c_str(), GENERIC_WRITE, share, nullptr, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
  position_ = written_end_ = 0;
  return file_ != INVALID_HANDLE_VALUE;
}

bool FileSink::Write(const void* data, size_t size) {
  if (!WriteAll(file_, data, size)) return false;
  position_ += size;
  // Seeking back to rewrite a header never lowers written_end_.
  if (position_ > written_end_) written_end_ = position_;
  return true;
}

bool FileSink::Seek(uint64_t offset) {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(file_, to, nullptr, FILE_BEGIN)) return false;
  position_ = offset;
  return true;
}

bool FileSink::CutToWritten() {
  LARGE_INTEGER to;
  to.QuadPart = static_cast<LONGLONG>(written_end_);
  if (file_ == INVALID_HANDLE_VALUE || !SetFilePointerEx(file_, to, nullptr, FILE_BEGIN) ||
      !SetEndOfFile(file_))
    return false;
  position_ = written_end_;
  return true;
}

bool FileSink::Close() {
  if (file_ == INVALID_HANDLE_VALUE) return true;
  // Both steps run even when the flush fails, and the handle is forgotten either way.
  const bool flushed = FlushFileBuffers(file_) != 0;
  const bool closed = CloseHandle(file_) != 0;
  file_ = INVALID_HANDLE_VALUE;
  return flushed && closed;
}

}  // namespace peers
