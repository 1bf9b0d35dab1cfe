// A ByteSink on a Windows file, created anew (an existing file is replaced).
#pragma once
#include "ui/win.h"

#include <string>

#include "peers/common/byte_sink.h"

namespace peers {

// WriteFile for any size (it takes 32-bit counts); false on a failed or short write.
bool WriteAll(HANDLE file, const void* data, size_t size);

class FileSink : public ByteSink {
 public:
  FileSink() = default;
  FileSink(const FileSink&) = delete;
  FileSink& operator=(const FileSink&) = delete;
  ~FileSink() override { Close(); }

  // share: FILE_SHARE_READ lets others read the file while it grows.
  bool Create(const std::wstring& path, DWORD share = 0);
  bool Write(const void* data, size_t size) override;
  bool Seek(uint64_t offset) override;
  bool CutToWritten() override;
  // Flushes and closes; false when either failed (the file may be incomplete).
  bool Close();

 private:
  HANDLE file_ = INVALID_HANDLE_VALUE;
  uint64_t position_ = 0;
  uint64_t written_end_ = 0;  // the end of the furthest whole write
};

}  // namespace peers
