/*
 * Implements the Color Space Converter filter on the shared transform base. Either both pins carry
 * planar IYUV, or both carry RGB24/RGB32 with the same width and signed height. The output list
 * follows the current input type. Samples enter ProcessSample, which hands unchanged frames
 * downstream; the rest reach Transform through the base class. Three atomic counters tally
 * converted, passed and dropped frames until the stream stops.
 */
#include "peers/color_converter/color_converter.h"

#include <cstdlib>
#include <new>

#include "peers/color_converter/rgb_video.h"
#include "peers/dshow_base/i420_video.h"
#include "peers/dshow_base/module.h"

// {1A8C6A79-4A4A-4B27-A46A-49FB93C2F930}
const CLSID CLSID_TavloColorConverter = {
    0x1a8c6a79, 0x4a4a, 0x4b27, {0xa4, 0x6a, 0x49, 0xfb, 0x93, 0xc2, 0xf9, 0x30}};

ColorConverterFilter::ColorConverterFilter()
    : TransformFilter(CLSID_TavloColorConverter, L"Color Space Converter", L"Input", L"XForm Out") {}

HRESULT ColorConverterFilter::Create(IUnknown** object) {
  auto* filter = new (std::nothrow) ColorConverterFilter();
  if (!filter) return E_OUTOFMEMORY;
  *object = static_cast<IBaseFilter*>(filter);
  return S_OK;
}

HRESULT ColorConverterFilter::CheckInputType(const AM_MEDIA_TYPE& in) {
  return VideoInputInfo(in) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT ColorConverterFilter::GetInputType(int index, AM_MEDIA_TYPE* mt) {
  return dsb::I420InputType(index, mt);
}

HRESULT ColorConverterFilter::CheckTransform(const AM_MEDIA_TYPE& in, const AM_MEDIA_TYPE& out) {
  // Planar YUV passes through as it is; RGB converts between the depths.
  if (dsb::I420VideoInfo(in) || dsb::I420VideoInfo(out)) {
    const VIDEOINFOHEADER* a = dsb::I420VideoInfo(in);
    const VIDEOINFOHEADER* b = dsb::I420VideoInfo(out);
    // An I420 side must meet an I420 side, so an RGB pin never pairs with a planar one.
    return a && b && SamePicture(*a, *b) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
  }
  const VIDEOINFOHEADER* a = RgbVideoInfo(in);
  const VIDEOINFOHEADER* b = RgbVideoInfo(out);
  if (!a || !b || !SamePicture(*a, *b)) return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

HRESULT ColorConverterFilter::GetOutputType(int index, AM_MEDIA_TYPE* out) {
  if (index < 0) return E_INVALIDARG;
  const AM_MEDIA_TYPE& in = Input().CurrentType();
  // Planar input offers one output, a copy of the input type; RGB offers RGB24 at index 0 and
  // RGB32 at 1, with frame_time 0 so the input's frame time is kept.
  if (dsb::I420VideoInfo(in)) return index == 0 ? dsb::CopyMediaType(*out, in) : VFW_S_NO_MORE_ITEMS;
  if (index > 1) return VFW_S_NO_MORE_ITEMS;
  return MakeRgbType(in, index == 0 ? 24 : 32, 0, out);
}

HRESULT ColorConverterFilter::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  const VIDEOINFOHEADER* vih = VideoInputInfo(Output().CurrentType());
  if (!vih) return E_UNEXPECTED;
  ALLOCATOR_PROPERTIES want = *request;
  if (want.cBuffers < 2) want.cBuffers = 2;
  // biSizeImage may be 0 for uncompressed RGB, so the size then comes from the padded rows: 640 x
  // 480 at 24 bits gives 1920 x 480 = 921600 bytes.
  want.cbBuffer = static_cast<long>(vih->bmiHeader.biSizeImage ? vih->bmiHeader.biSizeImage
                                                               : RgbImageBytes(*vih, vih->bmiHeader.biBitCount));
  if (want.cbAlign < 1) want.cbAlign = 1;
  ALLOCATOR_PROPERTIES actual = {};
  HRESULT hr = allocator->SetProperties(&want, &actual);
  if (FAILED(hr)) return hr;
  // The allocator may grant less than asked; a buffer too small for one frame fails here.
  return actual.cbBuffer >= want.cbBuffer ? S_OK : E_FAIL;
}

HRESULT ColorConverterFilter::ProcessSample(IMediaSample* in) {
  // A frame that needs no change (planar YUV, or RGB24 to RGB24) goes downstream as it came:
  // copying a full-HD frame costs as much as converting it.
  const GUID subtype = Input().CurrentType().subtype;
  // RGB32 to RGB32 is not passed through, so Transform rewrites each pixel with its fourth byte
  // 0xFF.
  if (Output().IsConnected() && Output().CurrentType().subtype == subtype && subtype != MEDIASUBTYPE_RGB32) {
    ++passed_;
    return Output().Deliver(in);
  }
  return TransformFilter::ProcessSample(in);
}

HRESULT ColorConverterFilter::Transform(IMediaSample* in, IMediaSample* out) {
  const VIDEOINFOHEADER* in_vih = RgbVideoInfo(Input().CurrentType());
  const VIDEOINFOHEADER* out_vih = RgbVideoInfo(Output().CurrentType());
  if (!in_vih || !out_vih) return E_UNEXPECTED;
  BYTE *src = nullptr, *dst = nullptr;
  if (FAILED(in->GetPointer(&src)) || FAILED(out->GetPointer(&dst))) return E_POINTER;
  int width = in_vih->bmiHeader.biWidth, height = std::abs(in_vih->bmiHeader.biHeight);
  int out_bits = out_vih->bmiHeader.biBitCount;
  // No flip is needed because CheckTransform already required equal signed heights, so both pins
  // share one orientation.
  if (!ConvertRgb(src, static_cast<uint32_t>(in->GetActualDataLength()), in_vih->bmiHeader.biBitCount,
                  dst, static_cast<uint32_t>(out->GetSize()), out_bits, width, height)) {
    ++skipped_;  // a short frame is dropped rather than delivered half-filled
    return S_FALSE;
  }
  // Rows are padded to four bytes: 1366 pixels at 24 bits take 4098 bytes, stored as 4100, so 768
  // rows give 3,148,800 bytes.
  out->SetActualDataLength(static_cast<long>(RgbStride(width, out_bits) * height));
  ++converted_;
  return S_OK;
}

void ColorConverterFilter::OnStreamStop() {
  dsb::DebugLog(L"Color Space Converter: %ld frames converted, %ld passed through, %ld short frames dropped",
                converted_.load(), passed_.load(), skipped_.load());
  // Resetting means each stop logs only that run's frames.
  converted_ = passed_ = skipped_ = 0;
}
