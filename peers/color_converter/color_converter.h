// "Color Space Converter": takes RGB24 or RGB32 video and gives RGB24 (offered first) or
// RGB32 of the same picture, converting or passing the frames through; planar YUV (IYUV),
// which its input pin lists as preferred, passes through unchanged.
#pragma once
#include <atomic>

#include "peers/dshow_base/transform_filter.h"

// {1A8C6A79-4A4A-4B27-A46A-49FB93C2F930}
extern const CLSID CLSID_TavloColorConverter;

class ColorConverterFilter : public dsb::TransformFilter {
 public:
  ColorConverterFilter();
  static HRESULT Create(IUnknown** object);

  HRESULT CheckInputType(const AM_MEDIA_TYPE& in) override;
  HRESULT GetInputType(int index, AM_MEDIA_TYPE* mt) override;
  HRESULT CheckTransform(const AM_MEDIA_TYPE& in, const AM_MEDIA_TYPE& out) override;
  HRESULT GetOutputType(int index, AM_MEDIA_TYPE* out) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT Transform(IMediaSample* in, IMediaSample* out) override;

 protected:
  HRESULT ProcessSample(IMediaSample* in) override;
  void OnStreamStop() override;

 private:
  std::atomic<long> converted_{0}, passed_{0}, skipped_{0};
};
