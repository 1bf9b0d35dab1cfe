// "MainConcept MPEG Multiplexer-Plus": MPEG-2 or MPEG-1 video on "Input0", MPEG audio (or
// LPCM beside MPEG-2 video) on "Input1"; on "Out" an MPEG-2 program stream, or an MPEG-1
// system stream when the video is MPEG-1 (decided by the video connection, made first). Each arriving picture or audio buffer is packed at once
// (one PES packet a pack) and delivered, from the arriving thread under one lock, so nothing
// is held back when the graph stops. Output samples carry the stream time they cover: start
// at the pack's clock, stop at the end of the content, which the sink uses to continue a
// later segment's timeline. IModuleConfig: the output type (0 or 1: MPEG-2 program stream).
#pragma once
#include <atomic>
#include <mutex>
#include <vector>

#include "peers/dshow_base/filter.h"
#include "peers/dshow_base/pin.h"
#include "peers/mpeg/module_config_impl.h"
#include "peers/mpeg/program_stream.h"

// {5C1E3B43-7A0D-4C55-9E3B-2A6F0D7C8E11}
extern const CLSID CLSID_StandInMpegMux;

class MuxFilter;

class MuxInputPin : public dsb::InputPin {
 public:
  MuxInputPin(MuxFilter* filter, const wchar_t* name, bool video);
  HRESULT CheckMediaType(const AM_MEDIA_TYPE& mt) override;
  bool Video() const { return video_; }
  bool AtEndOfStream() const { return eos_; }
  HRESULT Active() override;

 protected:
  HRESULT OnReceive(IMediaSample* sample) override;
  HRESULT OnEndOfStream() override;

 private:
  MuxFilter* owner_;
  bool video_;
  std::atomic<bool> eos_{false};
};

class MuxOutputPin : public dsb::OutputPin {
 public:
  explicit MuxOutputPin(MuxFilter* filter);
  HRESULT CheckMediaType(const AM_MEDIA_TYPE& mt) override;
  HRESULT GetMediaType(int index, AM_MEDIA_TYPE* mt) override;

 protected:
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
};

class MuxFilter : public dsb::Filter, public ModuleConfigImpl {
 public:
  MuxFilter();
  static HRESULT Create(IUnknown** object);

  DSB_FILTER_UNKNOWN
  STDMETHODIMP GetClassID(CLSID* clsid) override { return dsb::Filter::GetClassID(clsid); }

  int PinCount() override { return 3; }
  dsb::Pin* PinAt(int index) override;

  bool VideoIsMpeg1();

  // From the input pins' streaming threads.
  HRESULT Receive(MuxInputPin* pin, IMediaSample* sample);
  HRESULT EndOfStream();

 protected:
  HRESULT QueryExtra(REFIID iid, void** out) override;
  HRESULT OnStreamStart() override;
  void OnStreamStop() override;

 private:
  HRESULT Deliver(REFERENCE_TIME content_end);

  MuxInputPin video_;
  MuxInputPin audio_;
  MuxOutputPin out_;

  std::mutex mux_lock_;  // the packer and delivery, shared by both inputs
  mpeg::ProgramStreamMuxer packer_;
  std::vector<uint8_t> packs_;
  bool eos_sent_ = false;
  REFERENCE_TIME content_end_ = 0;
  long long video_units_ = 0, audio_units_ = 0, bytes_ = 0;
};
