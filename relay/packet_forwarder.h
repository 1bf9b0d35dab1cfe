// The relay program's side of the packet block "mapkel": the receiver ("KelWave", else
// "RevazaDar"), the block, the connected flag and the forwarded stream. Window thread only.
#pragma once
#include "ui/win.h"

#include <cstdint>
#include <vector>

#include "protocol/names.h"

class PacketForwarder {
 public:
  ~PacketForwarder() { CloseBlock(); }

  // 0 on success, 1 when no receiver window exists or the block cannot be set up; the
  // connected flag follows the result.
  int Connect();
  bool Connected() const { return connected_; }
  bool BlockOpen() const { return block_ != nullptr; }

  // A format packet of a stream that just opened.
  void SendFormat(const std::vector<uint8_t>& format);
  // Data of the forwarded stream in format; the receiver gets that format first when it was
  // not the last one sent, so it never reads data in an unknown format.
  void SendData(const std::vector<uint8_t>& format, const uint8_t* data, uint32_t bytes);
  // The stream-closed notice, to the receiver window of the latest attempt.
  void SendClosed();

  int32_t forwardedTrace = -1;  // trace id of the forwarded stream; -1 none

  // A receiver that does not handle a notice within this time counts as disconnected.
  static constexpr UINT kSendTimeoutMs = 2000;

 private:
  void CloseBlock();
  bool Notify(WPARAM wParam, proto::PacketKind kind);
  bool SendPacket(const uint8_t* bytes, size_t size, proto::PacketKind kind);

  HWND receiver_ = nullptr;
  UINT notice_ = 0;
  HANDLE mapping_ = nullptr;
  uint8_t* block_ = nullptr;
  bool connected_ = false;
  std::vector<uint8_t> lastFormat_;  // the format the receiver got last; empty: none
};

// The one connection of the relay program.
PacketForwarder& Forwarder();
