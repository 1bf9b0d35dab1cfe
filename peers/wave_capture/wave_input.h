// A waveIn device recording into a ring of equal buffers; an event is signalled whenever the
// device has filled one. Used by one thread at a time (the capture pin's streaming thread, or
// the graph's when it pauses, under the pin's lock); Open and Close while neither uses it.
#pragma once
#include <windows.h>
#include <mmsystem.h>

#include <cstdint>
#include <memory>
#include <string>

class WaveInput {
 public:
  WaveInput() = default;
  ~WaveInput() { Close(); }
  WaveInput(const WaveInput&) = delete;
  WaveInput& operator=(const WaveInput&) = delete;

  // Opens device (an index or WAVE_MAPPER) for format and queues count buffers of bytes
  // each; recording starts with Start.
  MMRESULT Open(UINT device, const WAVEFORMATEX& format, uint32_t bytes, int count);
  MMRESULT Start();
  // Pauses recording; the buffer being filled is handed back with what it holds.
  MMRESULT Stop();
  // Stops recording, takes the buffers back and closes the device.
  void Close();
  bool IsOpen() const { return handle_ != nullptr; }

  HANDLE Event() const { return event_; }
  // The oldest buffer the device has filled, or nullptr. Give it back with Requeue before
  // asking for the next one.
  const WAVEHDR* NextFilled();
  // The bytes in the filled buffers waiting from the oldest on (NextFilled's included).
  uint64_t FilledBytes() const;
  MMRESULT Requeue();

 private:
  HWAVEIN handle_ = nullptr;
  HANDLE event_ = nullptr;
  std::unique_ptr<WAVEHDR[]> headers_;
  std::unique_ptr<char[]> memory_;
  int count_ = 0;
  int prepared_ = 0;
  int next_ = 0;
};

// The name of a waveIn device, or "" when it has none.
std::wstring WaveInName(UINT device);
// The waveIn device that hears what the computer plays (a name with "Monitor", "Stereo Mix",
// "What U Hear" or "Wave Out"), or WAVE_MAPPER when there is none.
UINT PlaybackMonitorDevice();
