// The program-stream file of the MPEG sink. Opened when the graph starts streaming, in one of
// three write modes; written as the stream arrives (time stamps shifted when a segment is
// appended); finished when streaming stops with an end pack, whose clock marks where the
// content ends, and the program end code.
#pragma once
#include "peers/dshow_base/dshow.h"

#include <cstdint>
#include <string>
#include <vector>

#include "peers/mpeg/ps_retimer.h"

enum class WriteMode { kReplace = 0, kCreateOnly = 1, kAppend = 2 };

class SinkFile {
 public:
  SinkFile() = default;
  ~SinkFile() { Close(); }
  SinkFile(const SinkFile&) = delete;
  SinkFile& operator=(const SinkFile&) = delete;

  // kReplace empties the file; kCreateOnly refuses a file that holds data; kAppend continues a
  // program stream the file holds (its earlier segments stay, the new one's clock starts
  // where they end) and refuses a file that holds something else. *note says what was done.
  HRESULT Open(const std::wstring& path, WriteMode mode, std::wstring* note);
  // Bytes of the stream; content_end: the stream time (100 ns) the data covers up to, or -1.
  HRESULT Write(const uint8_t* data, size_t size, int64_t content_end);
  // Writes what is still held, the end pack and the end code (when this run wrote anything)
  // and closes the file.
  HRESULT Finish();
  void Close();
  bool IsOpen() const { return file_ != INVALID_HANDLE_VALUE; }

  uint64_t BytesWritten() const { return written_; }
  int64_t Offset90() const { return offset90_; }

 private:
  HRESULT WriteRaw(const uint8_t* data, size_t size);
  // After a failed write: ends the file after the last write that went in whole.
  HRESULT CutToWhole();

  HANDLE file_ = INVALID_HANDLE_VALUE;
  mpeg::ProgramStreamRetimer retimer_;
  std::vector<uint8_t> out_;
  int64_t offset90_ = 0;
  int64_t content_end90_ = -1;
  uint64_t written_ = 0;
  uint64_t whole_end_ = 0;     // file offset after the last whole write
  bool write_failed_ = false;  // nothing more is written until the file is cut back
};

// Checks that path names a file this process could write (created and removed again when it
// does not exist yet), without changing an existing one.
HRESULT CheckWritable(const std::wstring& path);
