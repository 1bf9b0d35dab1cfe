// "MainConcept Layer II Audio Encoder": 16-bit PCM in on "XForm In", the same samples as
// big-endian LPCM out on "XForm Out" (the form the multiplexer puts into private stream 1).
// It compresses nothing; it takes the rates and channel counts LPCM can carry and refuses
// the rest at connection time.
#pragma once
#include "peers/dshow_base/transform_filter.h"

// {5C1E3B42-7A0D-4C55-9E3B-2A6F0D7C8E11}
extern const CLSID CLSID_StandInLayer2Encoder;

class AudioEncoderFilter : public dsb::TransformFilter {
 public:
  AudioEncoderFilter();
  static HRESULT Create(IUnknown** object);

  HRESULT CheckInputType(const AM_MEDIA_TYPE& in) override;
  HRESULT CheckTransform(const AM_MEDIA_TYPE& in, const AM_MEDIA_TYPE& out) override;
  HRESULT GetOutputType(int index, AM_MEDIA_TYPE* out) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT Transform(IMediaSample*, IMediaSample*) override { return E_UNEXPECTED; }

 protected:
  // Splits an input buffer larger than an output buffer, with times in proportion.
  HRESULT ProcessSample(IMediaSample* in) override;
  HRESULT OnStreamStart() override;
  void OnStreamStop() override;

 private:
  long long bytes_ = 0;
};
