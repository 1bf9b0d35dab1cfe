// "Microsoft MPEG-4 Video Codec V3" stand-in: a video compressor that takes RGB24, RGB32 or planar
// YUV (IYUV, listed as preferred) frames on "Input" and gives MPEG-4 Part 2 video (fourcc XVID,
// which ffmpeg and GStreamer's decoders read) on "Output", key frames marked as sync points, at
// least one every 2 s, at the data rate of its state and the input's frame rate. Frame times the
// source left out get a picture that repeats the one before, so that the multiplexer never repeats
// a predicted picture. The output pin's IAMStreamConfig takes the data rate (dwBitRate) and checks
// the frame time of the type it is given before the output connects. Its IAMVfwCompressDialogs has
// a configuration "dialog" that returns at once (nothing to configure, and an unattended recording
// never blocks) and a small state block that GetState/SetState round-trip.
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "peers/codec/mpeg4_rgb_encoder.h"
#include "peers/dshow_base/transform_filter.h"

// {9F0E2435-79F8-4A79-AC0A-202E4CE771B7}
extern const CLSID CLSID_TavloMpeg4Codec;

class Mpeg4CodecFilter : public dsb::TransformFilter, public IAMVfwCompressDialogs {
 public:
  Mpeg4CodecFilter();
  static HRESULT Create(IUnknown** object);

  DSB_FILTER_UNKNOWN

  HRESULT CheckInputType(const AM_MEDIA_TYPE& in) override;
  HRESULT GetInputType(int index, AM_MEDIA_TYPE* mt) override;
  HRESULT CheckTransform(const AM_MEDIA_TYPE& in, const AM_MEDIA_TYPE& out) override;
  HRESULT GetOutputType(int index, AM_MEDIA_TYPE* out) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT Transform(IMediaSample* in, IMediaSample* out) override;
  HRESULT OutputPinExtra(REFIID iid, void** out) override;

  // IAMVfwCompressDialogs
  STDMETHODIMP ShowDialog(int dialog, HWND owner) override;
  using dsb::Filter::GetState;
  STDMETHODIMP GetState(LPVOID state, int* size) override;
  STDMETHODIMP SetState(LPVOID state, int size) override;
  STDMETHODIMP SendDriverMessage(int, LONG, LONG) override { return E_NOTIMPL; }

  // The codec's settings as GetState hands them out.
  struct CodecState {
    uint32_t magic;     // kStateMagic
    uint32_t version;   // 2
    uint32_t quality;   // 0..10000 (kept for the dialog; the data rate steers the coder)
    uint32_t key_frame_every;  // at most this many frames between key frames (and 2 s)
    uint32_t data_rate;        // kbit/s, 16..20000
  };
  static constexpr uint32_t kStateMagic = 0x3334504D;  // "MP43"

 protected:
  HRESULT QueryExtra(REFIID iid, void** out) override;
  HRESULT OnStreamStart() override;
  void OnStreamStop() override;
  HRESULT ProcessSample(IMediaSample* in) override;

 private:
  // IAMStreamConfig of the output pin: its identity is the pin's, its count the filter's.
  class StreamConfig : public IAMStreamConfig {
   public:
    explicit StreamConfig(Mpeg4CodecFilter* owner) : owner_(owner) {}
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP SetFormat(AM_MEDIA_TYPE* mt) override;
    STDMETHODIMP GetFormat(AM_MEDIA_TYPE** mt) override;
    STDMETHODIMP GetNumberOfCapabilities(int* count, int* size) override;
    STDMETHODIMP GetStreamCaps(int index, AM_MEDIA_TYPE** mt, BYTE* caps) override;

   private:
    Mpeg4CodecFilter* owner_;
  };
  HRESULT SetOutputFormat(const AM_MEDIA_TYPE& mt);

  mpeg4::RgbSource Source(const AM_MEDIA_TYPE& in) const;
  HRESULT DeliverRepeat(REFERENCE_TIME start, REFERENCE_TIME stop);

  StreamConfig stream_config_{this};
  CodecState state_;  // guarded by the filter lock
  // Streaming state (the streaming thread; set up by OnStreamStart).
  mpeg4::RgbEncoder encoder_;
  std::vector<uint8_t> coded_;
  REFERENCE_TIME next_ = 0;
  bool have_frame_ = false;
  std::atomic<long> frames_{0}, skipped_{0}, repeated_{0}, key_frames_{0};
  std::atomic<int64_t> bytes_{0};
};
