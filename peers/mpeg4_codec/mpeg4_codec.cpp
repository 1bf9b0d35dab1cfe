#include "peers/mpeg4_codec/mpeg4_codec.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "peers/color_converter/rgb_video.h"
#include "peers/dshow_base/module.h"

// {9F0E2435-79F8-4A79-AC0A-202E4CE771B7}
const CLSID CLSID_TavloMpeg4Codec = {
    0x9f0e2435, 0x79f8, 0x4a79, {0xac, 0x0a, 0x20, 0x2e, 0x4c, 0xe7, 0x71, 0xb7}};

namespace {
// A frame time the output must have for AVI Mux; used when the input states none.
constexpr REFERENCE_TIME kDefaultFrameTime = 10000000 / 15;
}  // namespace

Mpeg4CodecFilter::Mpeg4CodecFilter()
    : TransformFilter(CLSID_TavloMpeg4Codec, L"Microsoft MPEG-4 Video Codec V3", L"Input", L"Output"),
      state_{kStateMagic, 1, 7500, 15} {}

HRESULT Mpeg4CodecFilter::Create(IUnknown** object) {
  auto* filter = new (std::nothrow) Mpeg4CodecFilter();
  if (!filter) return E_OUTOFMEMORY;
  *object = static_cast<IBaseFilter*>(filter);
  return S_OK;
}

HRESULT Mpeg4CodecFilter::QueryExtra(REFIID iid, void** out) {
  if (iid == IID_IAMVfwCompressDialogs) {
    *out = static_cast<IAMVfwCompressDialogs*>(this);
    AddRef();
    return S_OK;
  }
  return TransformFilter::QueryExtra(iid, out);
}

HRESULT Mpeg4CodecFilter::CheckInputType(const AM_MEDIA_TYPE& in) {
  return RgbVideoInfo(in) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT Mpeg4CodecFilter::CheckTransform(const AM_MEDIA_TYPE& in, const AM_MEDIA_TYPE& out) {
  const VIDEOINFOHEADER* a = RgbVideoInfo(in);
  const VIDEOINFOHEADER* b = RgbVideoInfo(out);
  if (!a || !b || RgbBits(out) != 24 || !SamePicture(*a, *b)) return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

HRESULT Mpeg4CodecFilter::GetOutputType(int index, AM_MEDIA_TYPE* out) {
  if (index < 0) return E_INVALIDARG;
  if (index > 0) return VFW_S_NO_MORE_ITEMS;
  const AM_MEDIA_TYPE& in = Input().CurrentType();
  const VIDEOINFOHEADER* vih = RgbVideoInfo(in);
  if (!vih) return E_UNEXPECTED;
  REFERENCE_TIME frame_time = vih->AvgTimePerFrame > 0 ? 0 : kDefaultFrameTime;
  if (frame_time)
    dsb::DebugLog(L"Microsoft MPEG-4 Video Codec V3: the input states no frame time; 15 fps assumed");
  return MakeRgbType(in, 24, frame_time, out);
}

HRESULT Mpeg4CodecFilter::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  const VIDEOINFOHEADER* vih = RgbVideoInfo(Output().CurrentType());
  if (!vih) return E_UNEXPECTED;
  ALLOCATOR_PROPERTIES want = *request;
  if (want.cBuffers < 2) want.cBuffers = 2;
  want.cbBuffer = static_cast<long>(RgbImageBytes(*vih, 24));
  if (want.cbAlign < 1) want.cbAlign = 1;
  ALLOCATOR_PROPERTIES actual = {};
  HRESULT hr = allocator->SetProperties(&want, &actual);
  if (FAILED(hr)) return hr;
  return actual.cbBuffer >= want.cbBuffer ? S_OK : E_FAIL;
}

HRESULT Mpeg4CodecFilter::Transform(IMediaSample* in, IMediaSample* out) {
  const VIDEOINFOHEADER* vih = RgbVideoInfo(Input().CurrentType());
  if (!vih) return E_UNEXPECTED;
  BYTE *src = nullptr, *dst = nullptr;
  if (FAILED(in->GetPointer(&src)) || FAILED(out->GetPointer(&dst))) return E_POINTER;
  int width = vih->bmiHeader.biWidth, height = std::abs(vih->bmiHeader.biHeight);
  if (!ConvertRgb(src, static_cast<uint32_t>(in->GetActualDataLength()), vih->bmiHeader.biBitCount,
                  dst, static_cast<uint32_t>(out->GetSize()), 24, width, height)) {
    ++skipped_;
    return S_FALSE;
  }
  out->SetActualDataLength(static_cast<long>(RgbStride(width, 24) * height));
  out->SetSyncPoint(TRUE);  // every frame stands alone
  ++frames_;
  return S_OK;
}

void Mpeg4CodecFilter::OnStreamStop() {
  dsb::DebugLog(L"Microsoft MPEG-4 Video Codec V3: %ld frames, %ld short frames dropped",
                frames_.load(), skipped_.load());
  frames_ = skipped_ = 0;
}

STDMETHODIMP Mpeg4CodecFilter::ShowDialog(int dialog, HWND) {
  switch (dialog) {
    case VfwCompressDialog_QueryConfig:
      return S_OK;  // there is a configuration "dialog"
    case VfwCompressDialog_Config:
      // Nothing to configure: return at once so that no recording waits for a user.
      dsb::DebugLog(L"Microsoft MPEG-4 Video Codec V3: configuration requested; nothing to show");
      return S_OK;
    case VfwCompressDialog_QueryAbout:
      return S_FALSE;
    case VfwCompressDialog_About:
      return E_NOTIMPL;
    default:
      return E_INVALIDARG;
  }
}

STDMETHODIMP Mpeg4CodecFilter::GetState(LPVOID state, int* size) {
  if (!size) return E_POINTER;
  dsb::AutoLock lock(Lock());
  if (!state) {
    *size = sizeof(CodecState);
    return S_OK;
  }
  if (*size < static_cast<int>(sizeof(CodecState))) return E_INVALIDARG;
  std::memcpy(state, &state_, sizeof(CodecState));
  *size = sizeof(CodecState);
  return S_OK;
}

STDMETHODIMP Mpeg4CodecFilter::SetState(LPVOID state, int size) {
  if (!state) return E_POINTER;
  if (size != static_cast<int>(sizeof(CodecState))) return E_INVALIDARG;
  CodecState s;
  std::memcpy(&s, state, sizeof s);
  if (s.magic != kStateMagic || s.version != 1 || s.quality > 10000 || s.key_frame_every == 0)
    return E_INVALIDARG;
  dsb::AutoLock lock(Lock());
  if (State() != State_Stopped) return VFW_E_NOT_STOPPED;
  state_ = s;
  dsb::DebugLog(L"Microsoft MPEG-4 Video Codec V3: state set: quality %u, key frame every %u",
                s.quality, s.key_frame_every);
  return S_OK;
}
