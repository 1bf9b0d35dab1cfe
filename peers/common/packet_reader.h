// The receiving end of the packet block "mapkel", shared by every receiver stand-in (vidgrab,
// KelWave) and the tests that stand in for one: opens the block the relay program created and
// reads each packet notice ("packet ready" or "screen capture message") into its kind and
// bytes. The bytes are valid only while the notice is handled: the next packet overwrites them.
#pragma once
#include "ui/win.h"

#include <cstddef>
#include <cstdint>

#include "protocol/packet.h"

namespace peers {

struct ReceivedPacket {
  proto::PacketKind kind = proto::kPacketHello;
  const uint8_t* bytes = nullptr;  // format and data packets only
  size_t size = 0;
};

class PacketReader {
 public:
  PacketReader() = default;
  ~PacketReader() { Close(); }
  PacketReader(const PacketReader&) = delete;
  PacketReader& operator=(const PacketReader&) = delete;

  // A hello opens the block again (the relay program may have made a new one); a packet
  // without a hello opens it when it is not open yet. False for a notice that carries nothing
  // readable (unknown kind, bad byte count, no block), with the reason in *why.
  bool Read(WPARAM wParam, LPARAM lParam, ReceivedPacket* out, const char** why);
  void Close();
  bool IsOpen() const { return block_ != nullptr; }

 private:
  bool Open();

  HANDLE mapping_ = nullptr;
  const uint8_t* block_ = nullptr;
};

}  // namespace peers
