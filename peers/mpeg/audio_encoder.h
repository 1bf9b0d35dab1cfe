// "MainConcept Layer II Audio Encoder": 16-bit PCM (32, 44.1 or 48 kHz, mono or stereo) in on
// "XForm In", MPEG-1 Layer II audio out on "XForm Out", one frame of 1152 samples a sample,
// stamped with the time of its first sample. IModuleConfig: the bit rate (bit/s, rounded to
// the nearest Layer II rate the channel count allows), read when the output connects.
#pragma once
#include <vector>

#include "peers/codec/layer2_audio.h"
#include "peers/dshow_base/transform_filter.h"
#include "peers/mpeg/module_config_impl.h"

// {5C1E3B42-7A0D-4C55-9E3B-2A6F0D7C8E11}
extern const CLSID CLSID_StandInLayer2Encoder;

class AudioEncoderFilter : public dsb::TransformFilter, public ModuleConfigImpl {
 public:
  AudioEncoderFilter();
  static HRESULT Create(IUnknown** object);

  DSB_FILTER_UNKNOWN
  STDMETHODIMP GetClassID(CLSID* clsid) override { return dsb::Filter::GetClassID(clsid); }

  HRESULT CheckInputType(const AM_MEDIA_TYPE& in) override;
  HRESULT CheckTransform(const AM_MEDIA_TYPE& in, const AM_MEDIA_TYPE& out) override;
  HRESULT GetOutputType(int index, AM_MEDIA_TYPE* out) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT Transform(IMediaSample*, IMediaSample*) override { return E_UNEXPECTED; }
  // The last samples, completed with silence, make a last frame.
  HRESULT OnEndOfStream() override;

 protected:
  HRESULT QueryExtra(REFIID iid, void** out) override;
  HRESULT ProcessSample(IMediaSample* in) override;
  HRESULT OnStreamStart() override;
  void OnStreamStop() override;
  HRESULT OnRun(REFERENCE_TIME) override {
    ran_ = true;
    return S_OK;
  }

 private:
  HRESULT DeliverFrames();

  // Streaming state.
  mpeg::Layer2Encoder encoder_;
  std::vector<uint8_t> frames_;
  bool timed_ = false;
  bool ran_ = false;  // since the stream started
  double next_time_ = 0;  // of the first sample not yet in a delivered frame (100 ns)
  long long bytes_ = 0, frames_out_ = 0;
};
