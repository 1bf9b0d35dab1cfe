/*
 * Turns a relay program's packet notice into a ReceivedPacket, mapping the packet block read-only
 * on demand: a hello maps it afresh, while other packets map it once and then point into the same
 * view.
 */
#include "peers/common/packet_reader.h"

namespace peers {

void PacketReader::Close() {
  if (block_) UnmapViewOfFile(block_);
  if (mapping_) CloseHandle(mapping_);
  block_ = nullptr;
  mapping_ = nullptr;
}

bool PacketReader::Open() {
  Close();
  mapping_ = OpenFileMappingW(FILE_MAP_READ, FALSE, proto::kPacketBlockNameW);
  if (mapping_)
    block_ = static_cast<const uint8_t*>(MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, proto::kPacketBlockSize));
  // A mapping without a view is closed, so the reader is either fully open or fully closed.
  if (!block_) Close();
  return block_ != nullptr;
}

bool PacketReader::Read(WPARAM wParam, LPARAM lParam, ReceivedPacket* out, const char** why) {
  proto::PacketNotice notice;
  if (!proto::ReadPacketNotice(wParam, static_cast<uintptr_t>(lParam), &notice, why)) return false;
  out->kind = notice.kind;
  out->bytes = nullptr;
  out->size = 0;
  if (notice.kind == proto::kPacketHello) {
    if (!Open() && why) *why = "the packet block cannot be opened";
    return true;  // a hello is read even when its block is not there; the packets say the rest
  }
  // A closed notice carries no bytes and needs no block.
  if (notice.kind == proto::kPacketClosed) return true;
  if (!block_ && !Open()) {
    if (why) *why = "the packet block cannot be opened";
    return false;
  }
  out->bytes = block_;
  out->size = notice.bytes;
  return true;
}

}  // namespace peers
