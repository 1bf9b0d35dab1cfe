// Test-only sources for the ASF writer's graphs.
#pragma once
#include <vector>

#include "peers/dshow_base/filter.h"
#include "peers/dshow_base/source_pin.h"

// A live audio source: a 440 Hz sine as 16-bit PCM, 44100 Hz stereo, in 100 ms buffers
// timestamped from the graph's stream time, on output pin "Capture". It stands in for an audio
// capture device.

class ToneSource;

class TonePin : public dsb::SourcePin {
 public:
  explicit TonePin(ToneSource* filter);
  HRESULT CheckMediaType(const AM_MEDIA_TYPE& mt) override;
  HRESULT GetMediaType(int index, AM_MEDIA_TYPE* mt) override;

 protected:
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT Produce() override;
  HRESULT Active() override;

 private:
  ToneSource* owner_;
  long long buffers_ = 0;  // buffers produced since the stream started
  long long phase_ = 0;    // sample frames produced
};

class ToneSource : public dsb::Filter {
 public:
  ToneSource();
  int PinCount() override { return 1; }
  dsb::Pin* PinAt(int index) override { return index == 0 ? &pin_ : nullptr; }

 protected:
  bool IsLive() const override { return true; }

 private:
  TonePin pin_;
};

// A video source that delivers, as fast as the writer takes them, RGB24 frames of 64 x 48 at
// 10 frames per second for the listed frame slots only (others are left out, as a capture
// source drops frames), then ends the stream. Output pin "Capture".
class GappyVideoSource;

class GappyVideoPin : public dsb::SourcePin {
 public:
  GappyVideoPin(GappyVideoSource* filter, const std::vector<int>& slots);
  HRESULT CheckMediaType(const AM_MEDIA_TYPE& mt) override;
  HRESULT GetMediaType(int index, AM_MEDIA_TYPE* mt) override;

 protected:
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT Produce() override;
  HRESULT Active() override;

 private:
  std::vector<int> slots_;
  size_t next_ = 0;
};

class GappyVideoSource : public dsb::Filter {
 public:
  static constexpr int kWidth = 64, kHeight = 48, kRate = 10;
  explicit GappyVideoSource(const std::vector<int>& slots);
  int PinCount() override { return 1; }
  dsb::Pin* PinAt(int index) override { return index == 0 ? &pin_ : nullptr; }

 private:
  GappyVideoPin pin_;
};
