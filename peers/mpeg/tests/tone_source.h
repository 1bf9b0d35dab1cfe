// A test-only live audio source: a 440 Hz tone as 16-bit stereo PCM at 44100 Hz from its pin
// "Capture", in 100 ms buffers stamped with the stream time and paced to the graph clock,
// produced only while the graph runs. As a sound card stopped mid-buffer, it hands over a last
// short buffer when the graph pauses after running. Created directly by the tests, not
// registered.
#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>

#include "peers/dshow_base/filter.h"
#include "peers/dshow_base/source_pin.h"

class ToneSource;

class TonePin : public dsb::SourcePin {
 public:
  explicit TonePin(ToneSource* filter);
  HRESULT CheckMediaType(const AM_MEDIA_TYPE& mt) override;
  HRESULT GetMediaType(int index, AM_MEDIA_TYPE* mt) override;
  HRESULT Active() override;
  void Pausing() override;
  int64_t Frames() const { return frames_; }

 protected:
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT Produce() override;

 private:
  HRESULT Deliver(int frames);

  ToneSource* owner_;
  std::mutex producing_;
  std::atomic<int64_t> frames_{0};  // sample frames produced in this run
};

class ToneSource : public dsb::Filter {
 public:
  static constexpr int kRate = 44100;
  static constexpr int kChannels = 2;
  ToneSource();
  // The producer thread calls into the pin: stop it while the pin still exists.
  ~ToneSource() override { Stop(); }
  int PinCount() override { return 1; }
  dsb::Pin* PinAt(int index) override { return index == 0 ? &pin_ : nullptr; }
  // Seconds of sound delivered in the last run.
  double Seconds() const { return static_cast<double>(pin_.Frames()) / kRate; }

 protected:
  bool IsLive() const override { return true; }

 private:
  TonePin pin_;
};
