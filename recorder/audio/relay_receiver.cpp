#include "recorder/audio/relay_receiver.h"

#include "protocol/names.h"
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
  if (block_) UnmapViewOfFile(block_);
  if (mapping_) CloseHandle(mapping_);
}

LRESULT CALLBACK RelayReceiver::Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
    SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* self = reinterpret_cast<RelayReceiver*>(GetWindowLongPtrA(w, GWLP_USERDATA));
  if (self && msg == self->msgPacket_ && msg) {
    self->Packet(wp, lp);
    return 1;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

void RelayReceiver::Packet(WPARAM bytes, LPARAM kind) {
  if (kind == LPARAM(proto::kPacketHello) && !block_) {
    mapping_ = OpenFileMappingA(FILE_MAP_READ, FALSE, proto::kPacketBlockName);
    if (mapping_)
      block_ = static_cast<const unsigned char*>(
          MapViewOfFile(mapping_, FILE_MAP_READ, 0, 0, proto::kPacketBlockSize));
    return;
  }
  // Data is read while the relay waits for this answer; the next packet overwrites it.
  if (kind != LPARAM(proto::kPacketData) || !block_ || bytes >= proto::kPacketBlockSize) return;
  dataBytes_ += static_cast<unsigned long>(bytes);
  for (WPARAM i = 0; i < bytes && !sound_; ++i)
    if (block_[i] != 0) sound_ = true;
}
