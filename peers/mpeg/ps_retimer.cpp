/*
 * Walks a byte stream unit by unit, using the lengths in pack headers, system headers and PES
 * packets. Feed gathers input in pending_ and cuts off whole units. Shift adds offset90_ to their
 * clocks and stamps in place, while an unfinished unit waits for more data or Finish. last_scr90_
 * and mpeg1_ follow the latest pack in both paths. ScanProgramStreamTail uses the same length rule
 * to find where an existing stream can be continued.
 */
#include "peers/mpeg/ps_retimer.h"

#include <algorithm>
#include <cstring>

#include "peers/mpeg/program_stream.h"

namespace mpeg {
namespace {

// Every shifted SCR base and stamp is reduced modulo this. A negative offset cast to unsigned
// still subtracts correctly, because 2^64 is a multiple of 2^33.
constexpr uint64_t kWrap33 = uint64_t{1} << 33;

bool HasPesHeader(uint8_t id) {
  // Program stream map, padding, private stream 2, ECM, EMM, DSM-CC, H.222.1 type E and the
  // directory carry no optional PES header.
  return id != 0xBC && id != 0xBE && id != 0xBF && id != 0xF0 && id != 0xF1 && id != 0xF2 &&
         id != 0xF8 && id != 0xFF;
}

}  // namespace

bool StartsWithPack(const uint8_t* d, size_t size) {
  if (size < 12 || d[0] != 0 || d[1] != 0 || d[2] != 1 || d[3] != kPackStartCode) return false;
  return (size >= 14 && (d[4] & 0xC0) == 0x40) || (d[4] & 0xF1) == 0x21;
}

long long ProgramStreamUnitLength(const uint8_t* d, size_t size) {
  if (size < 4) return 0;
  if (d[0] != 0 || d[1] != 0 || d[2] != 1) return -1;
  const uint8_t id = d[3];
  if (id == kProgramEndCode) return 4;
  if (id == kPackStartCode) {
    if (size < 5) return 0;
    if ((d[4] & 0xC0) == 0x40) {  // MPEG-2
      if (size < 14) return 0;
      // MPEG-2 packs are 14 bytes plus the stuffing count in the low three bits of byte 13. PES
      // packets and system headers are 6 plus their 16-bit length, so a length of 2028 gives 2034.
      return 14 + (d[13] & 7);
    }
    if ((d[4] & 0xF0) == 0x20) return 12;  // MPEG-1
    return -1;
  }
  if (id < kSystemHeaderCode) return -1;  // a video start code or garbage, not a unit
  if (size < 6) return 0;
  return 6 + ((static_cast<long long>(d[4]) << 8) | d[5]);
}

void ProgramStreamRetimer::Shift(uint8_t* u, size_t size) {
  const uint8_t id = u[3];
  if (id == kPackStartCode) {
    uint64_t scr27 = 0;
    if (!ReadPackScr(u, size, &scr27)) return;
    const bool mpeg1 = (u[4] & 0xF1) == 0x21;
    mpeg1_ = mpeg1;
    // Only the 90 kHz base is shifted; the old 27 MHz remainder is added back.
    uint64_t base = (scr27 / 300 + static_cast<uint64_t>(offset90_)) % kWrap33;
    std::vector<uint8_t> header;
    WritePackHeader(base * 300 + scr27 % 300, 0, &header, mpeg1);
    // Only the SCR bytes change; the mux rate and stuffing stay as they were.
    std::memcpy(u + 4, header.data() + 4, mpeg1 ? 5 : 6);
    last_scr90_ = std::max(last_scr90_, static_cast<int64_t>(base));
    return;
  }
  // The system header, packets without an optional header and packets too short for a flag byte
  // pass unchanged.
  if (id < kSystemHeaderCode || id == kSystemHeaderCode || !HasPesHeader(id) || size < 7) return;
  if ((u[6] & 0xC0) != 0x80) {
    // An MPEG-1 packet: stuffing, the buffer size, then PTS or PTS and DTS.
    size_t at = 6;
    while (at < size && u[at] == 0xFF) ++at;
    if (at + 2 <= size && (u[at] & 0xC0) == 0x40) at += 2;
    if (at >= size) return;
    const int kind = u[at] >> 4;
    // Nibble 2 means PTS and 3 means PTS then DTS. Each stamp keeps its prefix and is rewritten
    // only when all five bytes lie inside the unit.
    for (int i = 0; i < (kind == 3 ? 2 : kind == 2 ? 1 : 0) && at + 5 <= size; ++i, at += 5) {
      const uint64_t ts = (GetTimeStamp(u + at) + static_cast<uint64_t>(offset90_)) % kWrap33;
      PutTimeStamp(static_cast<uint8_t>(u[at] >> 4), ts, u + at);
    }
    return;
  }
  if (size < 9) return;
  const int flags = u[7] >> 6;
  const size_t header_end = 9 + u[8];
  // The flags say which stamps exist, and the header data length must cover a field before it is
  // rewritten.
  if (flags >= 2 && header_end >= 14 && size >= 14) {
    const uint64_t pts = (GetTimeStamp(u + 9) + static_cast<uint64_t>(offset90_)) % kWrap33;
    PutTimeStamp(static_cast<uint8_t>(u[9] >> 4), pts, u + 9);
  }
  if (flags == 3 && header_end >= 19 && size >= 19) {
    const uint64_t dts = (GetTimeStamp(u + 14) + static_cast<uint64_t>(offset90_)) % kWrap33;
    PutTimeStamp(static_cast<uint8_t>(u[14] >> 4), dts, u + 14);
  }
}

void ProgramStreamRetimer::Feed(const uint8_t* data, size_t size, std::vector<uint8_t>* out) {
  pending_.insert(pending_.end(), data, data + size);
  size_t pos = 0;
  while (pos < pending_.size()) {
    const size_t left = pending_.size() - pos;
    const long long length = ProgramStreamUnitLength(&pending_[pos], left);
    // The length is not known yet; the bytes stay in pending_ for the next Feed.
    if (length == 0) break;
    if (length < 0) {
      // Not a unit: pass bytes on up to the next start code prefix (keeping a possible
      // prefix cut at the end of the data).
      size_t next = pos + 1;
      while (next + 2 < pending_.size() &&
             !(pending_[next] == 0 && pending_[next + 1] == 0 && pending_[next + 2] == 1))
        ++next;
      // With no prefix in view, the last two bytes are held back in case they begin a 00 00 01
      // split across Feed calls.
      if (next + 2 >= pending_.size()) next = std::max(pos + 1, pending_.size() - 2);
      out->insert(out->end(), pending_.begin() + static_cast<ptrdiff_t>(pos),
                  pending_.begin() + static_cast<ptrdiff_t>(next));
      pos = next;
      continue;
    }
    // A unit longer than what is held waits whole, so Shift only ever sees complete units.
    if (static_cast<size_t>(length) > left) break;
    uint8_t* unit = &pending_[pos];
    if (offset90_ != 0) {
      Shift(unit, static_cast<size_t>(length));
    } else {
      uint64_t scr27 = 0;
      if (unit[3] == kPackStartCode && ReadPackScr(unit, static_cast<size_t>(length), &scr27)) {
        last_scr90_ = std::max(last_scr90_, static_cast<int64_t>(scr27 / 300));
        mpeg1_ = (unit[4] & 0xF1) == 0x21;
      }
    }
    out->insert(out->end(), unit, unit + length);
    pos += static_cast<size_t>(length);
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(pos));
}

void ProgramStreamRetimer::Finish(std::vector<uint8_t>* out) {
  out->insert(out->end(), pending_.begin(), pending_.end());
  pending_.clear();
}

StreamTail ScanProgramStreamTail(const uint8_t* data, size_t size) {
  StreamTail result;
  // Every offset is tried as a chain start, so a tail that begins mid-unit still finds the first
  // pack after it.
  for (size_t start = 0; start + 12 <= size; ++start) {
    if (!StartsWithPack(data + start, size - start)) continue;
    // Walk whole units from this pack to the end.
    size_t pos = start;
    int64_t last_scr = -1;
    bool clean = true;
    while (pos < size) {
      const long long length = ProgramStreamUnitLength(data + pos, size - pos);
      if (length < 0) {
        clean = false;
        break;
      }
      // A unit cut off by the end stops the walk but keeps the chain, leaving append_at at that
      // unit's start.
      if (length == 0 || pos + static_cast<size_t>(length) > size) break;  // cut-off last unit
      uint64_t scr27 = 0;
      if (data[pos + 3] == kPackStartCode && ReadPackScr(data + pos, size - pos, &scr27))
        last_scr = static_cast<int64_t>(scr27 / 300);
      if (data[pos + 3] == kProgramEndCode) {
        // The end code ends the stream: appending replaces it.
        if (pos + 4 != size) clean = false;
        break;
      }
      pos += static_cast<size_t>(length);
    }
    // A chain broken by a non-unit, or one with no readable SCR, is rejected and the scan moves on
    // one byte.
    if (!clean || last_scr < 0) continue;
    result.found = true;
    result.append_at = pos;
    result.end90 = last_scr;
    return result;
  }
  return result;
}

}  // namespace mpeg
