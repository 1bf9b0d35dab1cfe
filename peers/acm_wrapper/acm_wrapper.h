// "ACM Wrapper" for our prefix (CLSID_ACMWrapper): Wine's own refuses PCM input, where the
// platform's passes PCM through unchanged when the filter downstream takes PCM, which is how
// the recorder places it between an audio capture device and the ASF writer. This one passes
// PCM through (pins "Input" and "Output"); other formats it leaves to other filters.
#pragma once
#include <atomic>

#include "peers/dshow_base/transform_filter.h"

class AcmWrapperFilter : public dsb::TransformFilter {
 public:
  AcmWrapperFilter();
  static HRESULT Create(IUnknown** object);

  HRESULT CheckInputType(const AM_MEDIA_TYPE& in) override;
  HRESULT CheckTransform(const AM_MEDIA_TYPE& in, const AM_MEDIA_TYPE& out) override;
  HRESULT GetOutputType(int index, AM_MEDIA_TYPE* out) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT Transform(IMediaSample* in, IMediaSample* out) override;

 protected:
  // Copies each input sample into as many output buffers as it needs (whole sample frames in
  // each, times shared out by bytes).
  HRESULT ProcessSample(IMediaSample* in) override;
  void OnStreamStop() override;

 private:
  std::atomic<long> samples_{0};
  std::atomic<long long> bytes_{0};
};
