// Packet notices of the block "mapkel": what the relay program may send and how a receiver
// reads a notice (wParam byte count, lParam kind). Pure: no <windows.h>.
#pragma once
#include <cstddef>
#include <cstdint>

#include "protocol/names.h"

namespace proto {

// The relay program sends format and data packets of 1 to 63999 bytes; larger ones are dropped.
constexpr bool PacketFits(size_t bytes) { return bytes < kPacketBlockSize; }

struct PacketNotice {
  PacketKind kind = kPacketHello;
  size_t bytes = 0;  // bytes at the start of the block (format and data packets only)
};

// Reads a notice. False for an unknown kind, or a format or data packet whose byte count is 0
// or does not fit the block, with the reason in *why.
bool ReadPacketNotice(uintptr_t wParam, uintptr_t lParam, PacketNotice* out, const char** why);

}  // namespace proto
