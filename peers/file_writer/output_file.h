// The file a file writer fills: positioned writes from samples and from IStream, shared by the
// streaming thread and the graph's thread, with the figures the writer reports.
#pragma once
#include <windows.h>

#include <cstdint>
#include <mutex>
#include <string>

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile() { Close(); }
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates (or empties) the file. Closes a file that was open.
  HRESULT Open(const std::wstring& path);
  void Close();
  bool IsOpen();

  HRESULT WriteAt(uint64_t position, const void* data, uint32_t size, uint32_t* written);
  // At the current position, which then moves past the data.
  HRESULT Write(const void* data, uint32_t size, uint32_t* written);
  HRESULT Read(void* data, uint32_t size, uint32_t* read);
  // origin: STREAM_SEEK_SET, _CUR or _END.
  HRESULT Seek(int64_t offset, DWORD origin, uint64_t* position);
  HRESULT SetSize(uint64_t size);
  HRESULT Size(uint64_t* size);
  HRESULT FlushBuffers();

  uint64_t BytesWritten() const { return bytes_written_; }
  const std::wstring& Path() const { return path_; }

 private:
  HRESULT WriteLocked(uint64_t position, const void* data, uint32_t size, uint32_t* written);

  std::mutex mutex_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::wstring path_;
  uint64_t position_ = 0;
  uint64_t bytes_written_ = 0;
  uint64_t whole_end_ = 0;     // the end of the furthest write that went in whole
  bool write_failed_ = false;  // the file is cut back to whole_end_ when it closes
};
