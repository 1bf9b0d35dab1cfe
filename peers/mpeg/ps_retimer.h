// Reading program streams back (pure core): a streaming pass that shifts every time stamp by
// a fixed offset (so that a recording resumed into an existing file continues its timeline),
// and a scan of a file's tail that finds where the stream ends and when.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mpeg {

// The length of the program-stream unit (pack header, system header, PES packet or end code)
// at data, 0 when more bytes are needed to tell, or -1 when data does not start a unit.
long long ProgramStreamUnitLength(const uint8_t* data, size_t size);

// Takes a program stream in pieces of any size and passes it on unit by unit, adding
// offset90 (90 kHz) to each pack's SCR and each PES packet's PTS and DTS. Bytes that are not
// a unit pass unchanged.
class ProgramStreamRetimer {
 public:
  explicit ProgramStreamRetimer(int64_t offset90 = 0) : offset90_(offset90) {}
  void Feed(const uint8_t* data, size_t size, std::vector<uint8_t>* out);
  // Passes on what is still held (an incomplete last unit).
  void Finish(std::vector<uint8_t>* out);

  // The largest SCR passed on (after the shift), 90 kHz; -1 before the first pack.
  int64_t LastScr90() const { return last_scr90_; }
  // Whether the last pack passed on was an MPEG-1 one (a system stream, not a program stream).
  bool Mpeg1() const { return mpeg1_; }

 private:
  void Shift(uint8_t* unit, size_t size);
  int64_t offset90_;
  std::vector<uint8_t> pending_;
  int64_t last_scr90_ = -1;
  bool mpeg1_ = false;
};

// Where a program stream held in the last bytes of a file ends.
struct StreamTail {
  bool found = false;    // a chain of whole units reaches the end (or a cut-off last unit)
  size_t append_at = 0;  // within the data: after the last whole unit, before an end code
  int64_t end90 = 0;     // the last pack's SCR, 90 kHz: where the next segment's clock starts
};
// data holds the file's last bytes (the whole file when it is small). Packs are looked for
// from the front; the first whose units run on to the end decides.
StreamTail ScanProgramStreamTail(const uint8_t* data, size_t size);

// True when the data starts with an MPEG-2 or MPEG-1 pack header.
bool StartsWithPack(const uint8_t* data, size_t size);

}  // namespace mpeg
