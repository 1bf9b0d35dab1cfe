/*
 * Runs a hidden popup window that receives the relay's registered packet message and reads each
 * notice's bytes from a shared read-only block. The constructor registers the message and the
 * window class, then passes this object as the creation parameter so that Proc can find it. Packet
 * opens or reopens the block on demand, counts data bytes and latches the sound flag. The
 * destructor destroys the window before it unmaps the block.
 */
#include "recorder/audio/relay_receiver.h"

#include "protocol/names.h"
#include "protocol/packet.h"
#include "ui/app.h"
#include "ui/registered_message.h"

namespace {
const char kClassName[] = "TavloRelayReceiver";
}  // namespace

RelayReceiver::RelayReceiver() {
  msgPacket_ = RegisteredMessage(proto::kMsgPacketReady);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = Proc;
  wc.hInstance = AppInstance();
  wc.lpszClassName = kClassName;
  RegisterClassA(&wc);  // fails harmlessly when registered before
  window_ = CreateWindowExA(0, kClassName, proto::kTitleKelWave, WS_POPUP, 0, 0, 0, 0, nullptr,
                            nullptr, AppInstance(), this);
}

RelayReceiver::~RelayReceiver() {
  if (window_) DestroyWindow(window_);
  CloseBlock();
}

LRESULT CALLBACK RelayReceiver::Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
    // WM_NCCREATE is the first message that carries the creation parameter; storing it here lets
    // every later message reach the object.
    SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* self = reinterpret_cast<RelayReceiver*>(GetWindowLongPtrA(w, GWLP_USERDATA));
  // The test on msg keeps WM_NULL (0) from matching when the registration failed and left
  // msgPacket_ at 0.
  if (self && msg == self->msgPacket_ && msg) {
    self->Packet(wp, lp);
    return 1;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

void RelayReceiver::Packet(WPARAM wParam, LPARAM lParam) {
  proto::PacketNotice notice;
  const char* why = nullptr;
  if (!proto::ReadPacketNotice(wParam, uintptr_t(lParam), &notice, &why)) return;
  // The relay creates the block before its hello; a packet without one finds it all the same.
  if (!block_ || notice.kind == proto::kPacketHello) OpenBlock();
  // Data is read while the relay waits for this answer; the next packet overwrites it.
  if (notice.kind != proto::kPacketData || !block_) return;
  dataBytes_ += static_cast<unsigned long>(notice.bytes);
  // The scan stops at the first nonzero byte, and once sound_ is set later packets are only
  // counted, not scanned.
  for (size_t i = 0; i < notice.bytes && !sound_; ++i)
    if (block_[i] != 0) sound_ = true;
}

void RelayReceiver::OpenBlock() {
  CloseBlock();
  mapping_ = OpenFileMappingA(FILE_MAP_READ, FALSE, proto::kPacketBlockName);
  if (mapping_)
    block_ = static_cast<const unsigned char*>(
        MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, proto::kPacketBlockSize));
}

void RelayReceiver::CloseBlock() {
  if (block_) UnmapViewOfFile(block_);
  if (mapping_) CloseHandle(mapping_);
  block_ = nullptr;
  mapping_ = nullptr;
}
