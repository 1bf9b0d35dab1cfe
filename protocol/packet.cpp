/*
 * Checks a relay notice before the receiver reads the shared block: hello and closed carry no
 * bytes and pass with any wParam, while format and data need 1 to 63999 bytes. On failure *out is
 * untouched and *why, when given, gets a fixed reason.
 */
#include "protocol/packet.h"

namespace proto {

bool ReadPacketNotice(uintptr_t wParam, uintptr_t lParam, PacketNotice* out, const char** why) {
  const char* reason = nullptr;
  switch (lParam) {
    case kPacketHello:
    case kPacketClosed:
      out->kind = static_cast<PacketKind>(lParam);
      out->bytes = 0;
      return true;
    case kPacketFormat:
    case kPacketData:
      if (wParam == 0)
        reason = "empty packet";
      else if (!PacketFits(wParam))
        reason = "packet larger than the block";
      else {
        out->kind = static_cast<PacketKind>(lParam);
        out->bytes = static_cast<size_t>(wParam);
        return true;
      }
      break;
    default:
      reason = "unknown packet kind";
      break;
  }
  if (why) *why = reason;
  return false;
}

}  // namespace proto
