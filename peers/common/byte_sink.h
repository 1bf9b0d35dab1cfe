// Where the stand-ins' file writers put their bytes: appended in order, with seeks back to
// rewrite headers. Pure: the Windows file behind it is file_sink.h.
#pragma once
#include <cstddef>
#include <cstdint>

namespace peers {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual bool Write(const void* data, size_t size) = 0;
  virtual bool Seek(uint64_t offset) = 0;
  // After a failed write: ends the file where the last whole write ended, so that no half
  // written piece is left at its end (and its room is free again). False when it cannot.
  virtual bool CutToWritten() { return false; }
};

}  // namespace peers
