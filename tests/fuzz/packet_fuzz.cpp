// Any series of packet notices and block contents, as a receiver (KelWave, vidgrab) gets them
// from the relay program: each notice is read or refused, and what the WAV receiver writes is
// always a file whose header matches the data it holds.
//   input: records of [kind byte][2 bytes byte count][count bytes of block contents]
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "peers/kelwave/wave_receiver.h"
#include "protocol/packet.h"
#include "tests/support/memory_bytes.h"

namespace {
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> block(proto::kPacketBlockSize, 0);
  MemoryBytes file;
  kelwave::WaveReceiver receiver(&file);
  int64_t arrival = 0;
  size_t pos = 0;
  while (pos + 3 <= size) {
    // Kinds 0..3 and a few the relay never sends; counts up to 65535, past the block.
    const uintptr_t kind = data[pos] % 6;
    const uintptr_t count = data[pos + 1] | data[pos + 2] << 8;
    pos += 3;
    const size_t copy = count < size - pos ? count : size - pos;
    std::memcpy(block.data(), data + pos, copy < block.size() ? copy : block.size());
    pos += copy;
    arrival += int64_t(kind) * 1000000;
    proto::PacketNotice notice;
    const char* why = nullptr;
    if (!proto::ReadPacketNotice(count, kind, &notice, &why)) {
      if (!why) __builtin_trap();
      receiver.Dropped();
      continue;
    }
    if (notice.bytes > block.size()) __builtin_trap();
    receiver.Packet(notice.kind, block.data(), notice.bytes, arrival);
  }
  if (!receiver.Finish()) __builtin_trap();
  const kelwave::Counts& c = receiver.counts();
  if (receiver.format().empty()) {
    if (!file.bytes.empty()) __builtin_trap();
    return 0;
  }
  // RIFF size and data size agree with the file written.
  const std::vector<uint8_t>& f = file.bytes;
  if (f.size() < 44 || std::memcmp(f.data(), "RIFF", 4) != 0) __builtin_trap();
  const uint64_t padded = c.dataBytes + (c.dataBytes & 1);
  if (Le32(f.data() + 4) + 8 != f.size() || f.size() < padded) __builtin_trap();
  const size_t dataAt = f.size() - padded - 8;
  if (std::memcmp(f.data() + dataAt, "data", 4) != 0 || Le32(f.data() + dataAt + 4) != c.dataBytes)
    __builtin_trap();
  return 0;
}
