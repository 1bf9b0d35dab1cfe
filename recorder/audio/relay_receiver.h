// A packet receiver of the relay program for the length of the Zozedavir Izevi Dazova test: a
// hidden window "KelWave" (the receiver the relay prefers) that reads the packets from the block
// "mapkel" and notes whether any sound arrived. It never records anything.
#pragma once
#include "ui/win.h"

class RelayReceiver {
 public:
  RelayReceiver();
  ~RelayReceiver();
  RelayReceiver(const RelayReceiver&) = delete;
  RelayReceiver& operator=(const RelayReceiver&) = delete;

  bool Exists() const { return window_ != nullptr; }
  // A data packet held a byte other than zero (silence in 16-bit and float PCM).
  bool SoundArrived() const { return sound_; }
  unsigned long DataBytes() const { return dataBytes_; }

 private:
  static LRESULT CALLBACK Proc(HWND w, UINT msg, WPARAM wp, LPARAM lp);
  void Packet(WPARAM wParam, LPARAM lParam);
  void OpenBlock();
  void CloseBlock();

  HWND window_ = nullptr;
  UINT msgPacket_ = 0;
  HANDLE mapping_ = nullptr;
  const unsigned char* block_ = nullptr;
  bool sound_ = false;
  unsigned long dataBytes_ = 0;
};
