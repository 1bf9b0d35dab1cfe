// What sndtap.dll does between shk(1) and khk(): records what the machine plays (the waveIn
// device that monitors the output) and, while a relay window is armed, hands it to the relay
// program as hook records, one at a time. Capture and delivery run on threads of their own so
// that a slow relay never makes the device drop audio; audio lost anyway (more than the queue
// holds) ends the stream and a new one opens, so the loss shows as a closed stream.
#pragma once
#include "ui/win.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "peers/common/hook_writer.h"
#include "peers/wave_capture/wave_input.h"

namespace sndtap {

struct TapFigures {
  uint64_t records = 0;         // records the relay program consumed
  uint64_t dataBytes = 0;       // audio in the consumed data records
  uint64_t droppedBytes = 0;    // audio lost: the queue was full, or a record was not consumed
  uint64_t gaps = 0;            // times audio was lost (each closes the stream)
  uint64_t unarmedBytes = 0;    // audio captured while no relay window wanted it
};

class Tap {
 public:
  ~Tap() { Stop(); }
  // Opens the hook block and the monitor device and starts both threads; false when either
  // cannot be opened (the reason in *why).
  bool Start(std::string* why);
  // Stops both threads, closes the open stream when a relay window still wants records.
  void Stop();
  TapFigures Figures();

 private:
  void CaptureLoop();
  void DeliveryLoop();
  bool DeliverChunk(const std::vector<uint8_t>& chunk);
  // A record of this tap's stream in format (which must outlive it).
  proto::HookRecordSpec Record(uint32_t kind, uint32_t streamId, const std::vector<uint8_t>& format) const;
  bool OpenStream();
  void CloseStream();

  WaveInput input_;
  peers::HookWriter writer_;
  WAVEFORMATEX format_ = {};
  std::wstring sourceName_;
  HANDLE stop_ = nullptr;
  HANDLE queued_ = nullptr;
  std::thread capture_, delivery_;
  std::mutex lock_;  // queue_, figures_, lost_
  std::deque<std::vector<uint8_t>> queue_;
  size_t queuedBytes_ = 0;
  bool lost_ = false;  // audio was dropped since the last record
  TapFigures figures_;
  // Delivery thread only.
  uint32_t streamId_ = 0;  // 0: no stream open
  uint32_t nextStreamId_ = 1;
  HWND relayWindow_ = nullptr;  // the armed window the open stream was announced to
};

}  // namespace sndtap
