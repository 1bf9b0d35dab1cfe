// "Microsoft MPEG-4 Video Codec V3" stand-in: a video compressor that takes RGB24 or RGB32
// frames on "Input" and gives uncompressed RGB24 frames on "Output" with the input's frame
// time, which AVI Mux writes and any player decodes. Its IAMVfwCompressDialogs has a
// configuration "dialog" that returns at once (nothing to configure, and an unattended
// recording never blocks) and a small state block that GetState/SetState round-trip.
#pragma once
#include <atomic>
#include <cstdint>

#include "peers/dshow_base/transform_filter.h"

// {9F0E2435-79F8-4A79-AC0A-202E4CE771B7}
extern const CLSID CLSID_TavloMpeg4Codec;

class Mpeg4CodecFilter : public dsb::TransformFilter, public IAMVfwCompressDialogs {
 public:
  Mpeg4CodecFilter();
  static HRESULT Create(IUnknown** object);

  DSB_FILTER_UNKNOWN

  HRESULT CheckInputType(const AM_MEDIA_TYPE& in) override;
  HRESULT CheckTransform(const AM_MEDIA_TYPE& in, const AM_MEDIA_TYPE& out) override;
  HRESULT GetOutputType(int index, AM_MEDIA_TYPE* out) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT Transform(IMediaSample* in, IMediaSample* out) override;

  // IAMVfwCompressDialogs
  STDMETHODIMP ShowDialog(int dialog, HWND owner) override;
  using dsb::Filter::GetState;
  STDMETHODIMP GetState(LPVOID state, int* size) override;
  STDMETHODIMP SetState(LPVOID state, int size) override;
  STDMETHODIMP SendDriverMessage(int, LONG, LONG) override { return E_NOTIMPL; }

  // The codec's settings as GetState hands them out.
  struct CodecState {
    uint32_t magic;     // kStateMagic
    uint32_t version;   // 1
    uint32_t quality;   // 0..10000
    uint32_t key_frame_every;
  };
  static constexpr uint32_t kStateMagic = 0x3334504D;  // "MP43"

 protected:
  HRESULT QueryExtra(REFIID iid, void** out) override;
  void OnStreamStop() override;

 private:
  CodecState state_;  // guarded by the filter lock
  std::atomic<long> frames_{0}, skipped_{0};
};
