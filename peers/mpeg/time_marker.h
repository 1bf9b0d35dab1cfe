// "MainConcept TimeMarker": passes the multiplexed stream from "Input" to "Output" unchanged
// and makes sure every sample carries a time: one that comes without gets the end time of
// the sample before it, which the sink needs to know where the content ends.
#pragma once
#include "peers/dshow_base/transform_filter.h"

// {5C1E3B44-7A0D-4C55-9E3B-2A6F0D7C8E11}
extern const CLSID CLSID_StandInTimeMarker;

class TimeMarkerFilter : public dsb::TransformFilter {
 public:
  TimeMarkerFilter();
  static HRESULT Create(IUnknown** object);

  HRESULT CheckInputType(const AM_MEDIA_TYPE& in) override;
  HRESULT CheckTransform(const AM_MEDIA_TYPE& in, const AM_MEDIA_TYPE& out) override;
  HRESULT GetOutputType(int index, AM_MEDIA_TYPE* out) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT Transform(IMediaSample* in, IMediaSample* out) override;

 protected:
  HRESULT OnStreamStart() override;
  HRESULT ProcessSample(IMediaSample* in) override;

 private:
  REFERENCE_TIME last_stop_ = 0;
  long long stamped_ = 0;
};
