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

  // Data packets not sent because the receiver was late (since the last reset).
  uint32_t Skipped() const { return skipped_; }
  void ResetSkipped() { skipped_ = 0; }

  int32_t forwardedTrace = -1;  // trace id of the forwarded stream; -1 none

  // A receiver that does not handle a notice within this time is late: the relay goes on
  // without it until it has caught up.
  static constexpr UINT kSendTimeoutMs = 2000;

 private:
  void CloseBlock();
  void Disconnect();
  bool Notify(WPARAM wParam, proto::PacketKind kind);
  bool SendPacket(const uint8_t* bytes, size_t size, proto::PacketKind kind);
  // The receiver missed a notice's time-out: until it has handled it (it still will, reading
  // the block as it was), the block is left alone and packets are skipped.
  void FallBehind();
  static void CALLBACK CaughtUp(HWND receiver, UINT, ULONG_PTR attempt, LRESULT);
  // Still late; a receiver that has gone meanwhile ends the connection.
  bool Behind();

  HWND receiver_ = nullptr;
  UINT notice_ = 0;
  HANDLE mapping_ = nullptr;
  uint8_t* block_ = nullptr;
  bool connected_ = false;
  std::vector<uint8_t> lastFormat_;  // the format the receiver got last; empty: none
  bool behind_ = false;
  uint32_t attempt_ = 0;  // connection attempts so far: a late receiver's answer names its own
  uint32_t skipped_ = 0;
};

// The one connection of the relay program.
PacketForwarder& Forwarder();
