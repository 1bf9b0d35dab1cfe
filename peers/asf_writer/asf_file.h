// The ASF file a run of the ASF writer fills: the file handle around AsfMux, shared by the
// input pins' streaming threads, with the figures the writer reports.
#pragma once
#include <windows.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "peers/asf_writer/asf_mux.h"

class AsfFile {
 public:
  AsfFile() = default;
  ~AsfFile() { Close(); }
  AsfFile(const AsfFile&) = delete;
  AsfFile& operator=(const AsfFile&) = delete;

  // Creates (or empties) the file and writes the header of these streams.
  HRESULT Open(const std::wstring& path, const std::vector<AsfStreamSpec>& streams, bool index);
  // One sample of the stream at streamIndex; times in 100-ns units. S_FALSE while no file is
  // open (the sample is dropped); a failure once writing failed.
  HRESULT Add(size_t streamIndex, const uint8_t* data, uint32_t size, int64_t time,
              int64_t duration, bool key);
  // Finishes the file (last packet, index, final header) and closes it. S_FALSE if none open.
  HRESULT Close();

  AsfFigures Figures();

 private:
  std::mutex mutex_;
  HANDLE file_ = INVALID_HANDLE_VALUE;
  AsfMux mux_;
  AsfFigures last_;
};
