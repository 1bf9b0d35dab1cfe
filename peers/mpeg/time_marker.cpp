/*
 * Passes the stream through unchanged except for times. The base transform path copies each sample
 * in Transform, where an untimed sample gets a zero-length time at the latest stop time seen so
 * far. ProcessSample sends a sample too large for one output buffer out in several buffers that
 * all carry the same times. last_stop_ is shared by both paths and is reset by OnStreamStart, so
 * an untimed sample before any timed one is stamped 0.
 */
#include "peers/mpeg/time_marker.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "peers/dshow_base/com_ptr.h"
#include "peers/dshow_base/media_type.h"

const CLSID CLSID_StandInTimeMarker = {
    0x5c1e3b44, 0x7a0d, 0x4c55, {0x9e, 0x3b, 0x2a, 0x6f, 0x0d, 0x7c, 0x8e, 0x11}};

TimeMarkerFilter::TimeMarkerFilter()
    : dsb::TransformFilter(CLSID_StandInTimeMarker, L"MainConcept TimeMarker", L"Input", L"Output") {}

HRESULT TimeMarkerFilter::Create(IUnknown** object) {
  auto* filter = new (std::nothrow) TimeMarkerFilter();
  if (!filter) return E_OUTOFMEMORY;
  *object = static_cast<IBaseFilter*>(filter);
  return S_OK;
}

HRESULT TimeMarkerFilter::CheckInputType(const AM_MEDIA_TYPE& in) {
  // Any stream subtype is accepted; the output simply repeats it.
  return in.majortype == MEDIATYPE_Stream ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT TimeMarkerFilter::CheckTransform(const AM_MEDIA_TYPE& in, const AM_MEDIA_TYPE& out) {
  return in.majortype == out.majortype && in.subtype == out.subtype ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT TimeMarkerFilter::GetOutputType(int index, AM_MEDIA_TYPE* out) {
  if (index != 0) return VFW_S_NO_MORE_ITEMS;
  // The only output type offered is a copy of the input's current type.
  return dsb::CopyMediaType(*out, Input().CurrentType());
}

HRESULT TimeMarkerFilter::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  ALLOCATOR_PROPERTIES want = *request, got;
  // Asks for at least 3 buffers of at least 512 KiB (524,288 bytes), keeping any larger values the
  // request already holds.
  want.cBuffers = std::max<long>(want.cBuffers, 3);
  want.cbBuffer = std::max<long>(want.cbBuffer, 512 * 1024);
  if (want.cbAlign <= 0) want.cbAlign = 1;
  return allocator->SetProperties(&want, &got);
}

HRESULT TimeMarkerFilter::OnStreamStart() {
  last_stop_ = 0;
  stamped_ = 0;
  return S_OK;
}

HRESULT TimeMarkerFilter::Transform(IMediaSample* in, IMediaSample* out) {
  BYTE *src = nullptr, *dst = nullptr;
  if (FAILED(in->GetPointer(&src)) || FAILED(out->GetPointer(&dst))) return E_POINTER;
  const long n = in->GetActualDataLength();
  // ProcessSample routes larger samples around this path, so this failure is left for a sample
  // whose output buffer is smaller than it.
  if (n > out->GetSize()) return E_FAIL;
  std::memcpy(dst, src, static_cast<size_t>(n));
  out->SetActualDataLength(n);
  REFERENCE_TIME start = 0, stop = 0;
  const HRESULT timed = in->GetTime(&start, &stop);
  if (FAILED(timed)) {
    // Example: after a sample that ended at 5,000,000, an untimed one is stamped 5,000,000 to
    // 5,000,000.
    start = stop = last_stop_;
    out->SetTime(&start, &stop);
    ++stamped_;
  } else {
    if (timed == VFW_S_NO_STOP_TIME) {
      stop = start;
      out->SetTime(&start, &stop);
    }
    // std::max keeps last_stop_ from moving back when a sample comes with an earlier time.
    last_stop_ = std::max(last_stop_, stop);
  }
  return S_OK;
}

HRESULT TimeMarkerFilter::ProcessSample(IMediaSample* in) {
  // A sample larger than an output buffer goes out in pieces with the same times.
  if (!Output().IsConnected()) return S_OK;
  if (in->GetActualDataLength() <= 0) return S_OK;
  ALLOCATOR_PROPERTIES props = {};
  if (!Output().Allocator() || FAILED(Output().Allocator()->GetProperties(&props))) return VFW_E_NO_ALLOCATOR;
  // A sample that fits one output buffer takes the base path, which calls Transform.
  if (in->GetActualDataLength() <= props.cbBuffer) return dsb::TransformFilter::ProcessSample(in);
  BYTE* src = nullptr;
  if (FAILED(in->GetPointer(&src))) return E_POINTER;
  REFERENCE_TIME start = 0, stop = 0;
  HRESULT timed = in->GetTime(&start, &stop);
  // The times are worked out once here, by the same rules as Transform, and shared by every piece.
  if (FAILED(timed)) start = stop = last_stop_;
  if (timed == VFW_S_NO_STOP_TIME) stop = start;
  last_stop_ = std::max(last_stop_, stop);
  // Example: 1,200,000 bytes with 524,288-byte buffers go out as 524,288 + 524,288 + 151,424
  // bytes, and all three pieces carry the same start and stop.
  for (long done = 0; done < in->GetActualDataLength();) {
    dsb::ComPtr<IMediaSample> out;
    HRESULT hr = Output().GetDeliveryBuffer(out.Put(), nullptr, nullptr, 0);
    if (FAILED(hr)) return hr;
    BYTE* dst = nullptr;
    if (FAILED(out->GetPointer(&dst))) return E_POINTER;
    const long n = std::min(out->GetSize(), in->GetActualDataLength() - done);
    std::memcpy(dst, src + done, static_cast<size_t>(n));
    out->SetActualDataLength(n);
    out->SetTime(&start, &stop);
    hr = Output().Deliver(out.Get());
    // Anything but S_OK from downstream, S_FALSE included, ends the split and is returned.
    if (hr != S_OK) return hr;
    done += n;
  }
  return S_OK;
}
