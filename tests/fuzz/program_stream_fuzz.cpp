// Any bytes as the tail of an existing .mpg that a resumed MPEG recording appends to: the scan
// stays inside the data and names a place within it, and the time-stamp shifter passes any
// bytes on unchanged in length (unchanged altogether with no shift), in pieces of any size.
//   input: [8 bytes shift][1 byte piece size][stream bytes]
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "peers/mpeg/ps_retimer.h"

namespace {

std::vector<uint8_t> Retime(int64_t offset90, size_t piece, const uint8_t* data, size_t size) {
  mpeg::ProgramStreamRetimer retimer(offset90);
  std::vector<uint8_t> out;
  for (size_t at = 0; at < size; at += piece) retimer.Feed(data + at, piece < size - at ? piece : size - at, &out);
  retimer.Finish(&out);
  return out;
}

// Whether data is a chain of units from a pack at its start to its end (the last one may be
// cut off), with no end code before the end.
bool WholeUnits(const uint8_t* data, size_t size) {
  if (!mpeg::StartsWithPack(data, size)) return false;
  for (size_t at = 0; at < size;) {
    const long long length = mpeg::ProgramStreamUnitLength(data + at, size - at);
    if (length < 0) return false;
    if (length == 0 || static_cast<size_t>(length) > size - at) return true;
    if (data[at + 3] == 0xB9 && at + 4 != size) return false;
    at += static_cast<size_t>(length);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9) return 0;
  uint64_t shift = 0;
  for (int i = 0; i < 8; ++i) shift = shift << 8 | data[i];
  const int64_t offset90 = static_cast<int64_t>(shift % (uint64_t{1} << 33));
  const size_t piece = 1 + data[8];
  data += 9;
  size -= 9;

  const mpeg::StreamTail tail = mpeg::ScanProgramStreamTail(data, size);
  if (tail.found && (tail.append_at > size || tail.end90 < 0 || tail.end90 >= (int64_t{1} << 33)))
    __builtin_trap();

  const std::vector<uint8_t> same = Retime(0, piece, data, size);
  if (same.size() != size || (size && std::memcmp(same.data(), data, size) != 0)) __builtin_trap();
  const std::vector<uint8_t> shifted = Retime(offset90, piece, data, size);
  if (shifted.size() != size) __builtin_trap();
  // Shifting a stream of whole units from its first pack (what the sink feeds it) changes only
  // time stamps, never where units begin and end. (Bytes between units are passed on as they
  // come, so garbage may be read differently after the shift.)
  if (!WholeUnits(data, size)) return 0;
  const mpeg::StreamTail again = mpeg::ScanProgramStreamTail(shifted.data(), shifted.size());
  if (again.found != tail.found || again.append_at != tail.append_at) __builtin_trap();
  return 0;
}
