/*
 * Compresses video to MPEG-4 in a DirectShow transform. Source merges the input type with the
 * codec state (data rate and key-frame interval), and that description configures both the probe
 * encoders used while types are negotiated and the encoder of the run. The state changes through
 * SetState or, for the data rate alone, through the output pin's SetFormat, both only while
 * stopped and under the filter lock. While streaming, ProcessSample delivers repeat pictures for
 * time gaps before the base class calls Transform for the real frame, and the counts are logged at
 * stop.
 */
#include "peers/mpeg4_codec/mpeg4_codec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "peers/color_converter/rgb_video.h"
#include "peers/dshow_base/com_ptr.h"
#include "peers/dshow_base/i420_video.h"
#include "peers/dshow_base/media_type.h"
#include "peers/dshow_base/module.h"

// {9F0E2435-79F8-4A79-AC0A-202E4CE771B7}
const CLSID CLSID_TavloMpeg4Codec = {
    0x9f0e2435, 0x79f8, 0x4a79, {0xac, 0x0a, 0x20, 0x2e, 0x4c, 0xe7, 0x71, 0xb7}};

namespace {
// 100-ns units. The default frame time is 10,000,000 / 15 = 666,666 units.
constexpr REFERENCE_TIME kSecond = 10000000;
// A frame time the output must have for AVI Mux; used when the input states none.
constexpr REFERENCE_TIME kDefaultFrameTime = kSecond / 15;
// Gaps longer than this are a paused source, not dropped frames.
constexpr REFERENCE_TIME kMaxRepeat = 5 * kSecond;
constexpr uint32_t kDefaultDataRate = 1200;  // kbit/s

// The media subtype of a four-character code (FOURCCMap).
GUID FourccSubtype(uint32_t fourcc) {
  // The four-character code goes in Data1, and the remaining fields are the fixed base that
  // DirectShow's FOURCCMap uses for such subtypes.
  GUID g = {fourcc, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
  return g;
}

// Both the subtype and biCompression must carry the codec's four-character code.
const VIDEOINFOHEADER* Mpeg4Info(const AM_MEDIA_TYPE& mt) {
  if (mt.majortype != MEDIATYPE_Video || mt.subtype != FourccSubtype(mpeg4::kFourCcXvid) ||
      mt.formattype != FORMAT_VideoInfo || !mt.pbFormat || mt.cbFormat < sizeof(VIDEOINFOHEADER))
    return nullptr;
  const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
  return vih->bmiHeader.biCompression == mpeg4::kFourCcXvid ? vih : nullptr;
}
}  // namespace

Mpeg4CodecFilter::Mpeg4CodecFilter()
    : TransformFilter(CLSID_TavloMpeg4Codec, L"Microsoft MPEG-4 Video Codec V3", L"Input", L"Output"),
      state_{kStateMagic, 2, 7500, 300, kDefaultDataRate} {}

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

HRESULT Mpeg4CodecFilter::OutputPinExtra(REFIID iid, void** out) {
  if (iid != IID_IAMStreamConfig) return E_NOINTERFACE;
  *out = static_cast<IAMStreamConfig*>(&stream_config_);
  AddRef();
  return S_OK;
}

// A type for the output as GetFormat gave it: the data rate taken from dwBitRate (0 keeps the
// current one), the frame time only checked (the codec codes what its input delivers).
HRESULT Mpeg4CodecFilter::SetOutputFormat(const AM_MEDIA_TYPE& mt) {
  const VIDEOINFOHEADER* vih = Mpeg4Info(mt);
  if (!vih) return VFW_E_INVALIDMEDIATYPE;
  dsb::AutoLock lock(Lock());
  // Checked in this order: stopped, output not yet connected, input connected. The format can only
  // be chosen between the two connections.
  if (State() != State_Stopped) return VFW_E_NOT_STOPPED;
  if (Output().IsConnected()) return VFW_E_ALREADY_CONNECTED;
  if (!Input().IsConnected()) return VFW_E_NOT_CONNECTED;
  if (CheckTransform(Input().CurrentType(), mt) != S_OK) return VFW_E_INVALIDMEDIATYPE;
  const REFERENCE_TIME frame_time = Source(Input().CurrentType()).frame_time;
  // A stated frame time must lie within 1% of the input's. Example: 333,667 allows a difference of
  // up to 3336, so 330,331 to 337,003.
  if (vih->AvgTimePerFrame > 0 && std::llabs(vih->AvgTimePerFrame - frame_time) > frame_time / 100)
    return VFW_E_INVALIDMEDIATYPE;
  if (vih->dwBitRate == 0) return S_OK;
  // Rounds to the nearest kbit/s, so 1,499,600 bit/s becomes 1500. The limits of 16 to 20,000 are
  // the same ones SetState applies.
  const uint32_t kbit = (vih->dwBitRate + 500) / 1000;
  if (kbit < 16 || kbit > 20000) return E_INVALIDARG;
  state_.data_rate = kbit;
  dsb::DebugLog(L"Microsoft MPEG-4 Video Codec V3: output format set: %u kbit/s", kbit);
  return S_OK;
}

STDMETHODIMP Mpeg4CodecFilter::StreamConfig::QueryInterface(REFIID iid, void** out) {
  // Interface queries go to the output pin, while the reference count is the filter's, so this
  // object lives exactly as long as the filter.
  return owner_->Output().QueryInterface(iid, out);
}
STDMETHODIMP_(ULONG) Mpeg4CodecFilter::StreamConfig::AddRef() { return owner_->AddRef(); }
STDMETHODIMP_(ULONG) Mpeg4CodecFilter::StreamConfig::Release() { return owner_->Release(); }

STDMETHODIMP Mpeg4CodecFilter::StreamConfig::SetFormat(AM_MEDIA_TYPE* mt) {
  return mt ? owner_->SetOutputFormat(*mt) : E_POINTER;
}

STDMETHODIMP Mpeg4CodecFilter::StreamConfig::GetFormat(AM_MEDIA_TYPE** mt) {
  if (!mt) return E_POINTER;
  *mt = nullptr;
  if (!owner_->Input().IsConnected()) return VFW_E_NOT_CONNECTED;
  // Once the output is connected, its current type is returned. Before that, the type the filter
  // would offer is built.
  if (owner_->Output().IsConnected()) {
    *mt = dsb::CreateMediaType(owner_->Output().CurrentType());
    return *mt ? S_OK : E_OUTOFMEMORY;
  }
  AM_MEDIA_TYPE type = {};
  HRESULT hr = owner_->GetOutputType(0, &type);
  if (hr == S_OK) {
    *mt = dsb::CreateMediaType(type);
    if (!*mt) hr = E_OUTOFMEMORY;
  }
  dsb::FreeMediaTypeContents(type);
  // A success other than S_OK, such as VFW_S_NO_MORE_ITEMS, becomes E_UNEXPECTED, and *mt stays
  // null.
  return hr == S_OK ? S_OK : FAILED(hr) ? hr : E_UNEXPECTED;
}

STDMETHODIMP Mpeg4CodecFilter::StreamConfig::GetNumberOfCapabilities(int* count, int* size) {
  if (!count || !size) return E_POINTER;
  *count = 1;
  *size = sizeof(VIDEO_STREAM_CONFIG_CAPS);
  return S_OK;
}

// The one format: the input's size and frame time.
STDMETHODIMP Mpeg4CodecFilter::StreamConfig::GetStreamCaps(int index, AM_MEDIA_TYPE** mt, BYTE* caps) {
  if (!mt || !caps) return E_POINTER;
  // The index here counts the single capability.
  if (index != 0) return S_FALSE;
  HRESULT hr = GetFormat(mt);
  if (FAILED(hr)) return hr;
  const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>((*mt)->pbFormat);
  VIDEO_STREAM_CONFIG_CAPS c = {};
  c.guid = FORMAT_VideoInfo;
  // Input, cropping and output sizes are all pinned to the input's frame, so no scaling or
  // cropping is offered.
  c.InputSize.cx = c.MinCroppingSize.cx = c.MaxCroppingSize.cx = c.MinOutputSize.cx = c.MaxOutputSize.cx =
      vih->bmiHeader.biWidth;
  c.InputSize.cy = c.MinCroppingSize.cy = c.MaxCroppingSize.cy = c.MinOutputSize.cy = c.MaxOutputSize.cy =
      std::abs(vih->bmiHeader.biHeight);
  c.MinFrameInterval = c.MaxFrameInterval = vih->AvgTimePerFrame;
  // The bounds in bit/s match the 16 to 20,000 kbit/s accepted by SetOutputFormat and SetState.
  c.MinBitsPerSecond = 16000;
  c.MaxBitsPerSecond = 20000000;
  std::memcpy(caps, &c, sizeof c);
  return S_OK;
}

HRESULT Mpeg4CodecFilter::CheckInputType(const AM_MEDIA_TYPE& in) {
  const VIDEOINFOHEADER* vih = VideoInputInfo(in);
  if (!vih) return VFW_E_TYPE_NOT_ACCEPTED;
  mpeg4::RgbEncoder probe;
  // Opening a probe encoder refuses any type the encoder cannot code with the current settings.
  return probe.Open(Source(in)) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT Mpeg4CodecFilter::GetInputType(int index, AM_MEDIA_TYPE* mt) {
  return dsb::I420InputType(index, mt);
}

mpeg4::RgbSource Mpeg4CodecFilter::Source(const AM_MEDIA_TYPE& in) const {
  mpeg4::RgbSource s;
  const VIDEOINFOHEADER* vih = VideoInputInfo(in);
  // For a type that is not usable video, the default-initialised description is returned.
  if (!vih) return s;
  s.width = vih->bmiHeader.biWidth;
  s.height = std::abs(vih->bmiHeader.biHeight);
  s.bits_per_pixel = vih->bmiHeader.biBitCount;
  s.bottom_up = s.bits_per_pixel != 12 && vih->bmiHeader.biHeight > 0;  // YUV rows run top-down
  // A missing frame time falls back to 15 fps, so the output type always states one.
  s.frame_time = vih->AvgTimePerFrame > 0 ? vih->AvgTimePerFrame : kDefaultFrameTime;
  // Example: the default 1200 kbit/s gives 1,200,000 bit/s.
  s.bit_rate = state_.data_rate * 1000;
  // The clamp keeps the key-frame interval within an int.
  s.max_key_interval = static_cast<int>(std::min<uint32_t>(state_.key_frame_every, 100000));
  return s;
}

HRESULT Mpeg4CodecFilter::CheckTransform(const AM_MEDIA_TYPE& in, const AM_MEDIA_TYPE& out) {
  const VIDEOINFOHEADER* a = VideoInputInfo(in);
  const VIDEOINFOHEADER* b = Mpeg4Info(out);
  // Only the sizes are compared, and heights by magnitude, so the two may differ in row order.
  if (!a || !b || b->bmiHeader.biWidth != a->bmiHeader.biWidth ||
      std::abs(b->bmiHeader.biHeight) != std::abs(a->bmiHeader.biHeight))
    return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

// MPEG-4 of the input's size and frame time, with the stream headers after the
// BITMAPINFOHEADER (biSize covers them) for readers that want them ahead of the frames.
HRESULT Mpeg4CodecFilter::GetOutputType(int index, AM_MEDIA_TYPE* out) {
  if (index < 0) return E_INVALIDARG;
  if (index > 0) return VFW_S_NO_MORE_ITEMS;
  const AM_MEDIA_TYPE& in = Input().CurrentType();
  const VIDEOINFOHEADER* in_vih = VideoInputInfo(in);
  if (!in_vih) return E_UNEXPECTED;
  if (in_vih->AvgTimePerFrame <= 0)
    dsb::DebugLog(L"Microsoft MPEG-4 Video Codec V3: the input states no frame time; 15 fps assumed");
  mpeg4::RgbSource source;
  {
    // state_ is read under the filter lock, the same lock SetState and SetOutputFormat take to
    // change it.
    dsb::AutoLock lock(Lock());
    source = Source(in);
  }
  mpeg4::RgbEncoder probe;
  // The probe supplies the stream headers, which go after the BITMAPINFOHEADER. biSize is then 40
  // plus their length.
  if (!probe.Open(source)) return E_UNEXPECTED;
  const std::vector<uint8_t>& headers = probe.Headers();
  dsb::MediaType type;
  auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(
      type.AllocFormat(FORMAT_VideoInfo, static_cast<ULONG>(sizeof(VIDEOINFOHEADER) + headers.size())));
  if (!vih) return E_OUTOFMEMORY;
  // Only the VIDEOINFOHEADER part is zeroed, so fields not set below, such as the rectangles, are
  // zero, and the header bytes are copied over the rest.
  std::memset(vih, 0, sizeof(VIDEOINFOHEADER));
  vih->AvgTimePerFrame = source.frame_time;
  vih->dwBitRate = source.bit_rate;
  BITMAPINFOHEADER& bmi = vih->bmiHeader;
  bmi.biSize = static_cast<DWORD>(sizeof(BITMAPINFOHEADER) + headers.size());
  bmi.biWidth = source.width;
  bmi.biHeight = source.height;
  bmi.biPlanes = 1;
  bmi.biBitCount = 24;
  bmi.biCompression = mpeg4::kFourCcXvid;
  // Example: 640 × 480 gives 921,600 bytes.
  bmi.biSizeImage = static_cast<DWORD>(source.width * source.height * 3);
  std::memcpy(reinterpret_cast<BYTE*>(vih) + sizeof(VIDEOINFOHEADER), headers.data(), headers.size());
  type->majortype = MEDIATYPE_Video;
  type->subtype = FourccSubtype(mpeg4::kFourCcXvid);
  type->bFixedSizeSamples = FALSE;
  type->bTemporalCompression = TRUE;
  type->lSampleSize = 0;
  return dsb::CopyMediaType(*out, type.Get());
}

HRESULT Mpeg4CodecFilter::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  const VIDEOINFOHEADER* vih = Mpeg4Info(Output().CurrentType());
  if (!vih) return E_UNEXPECTED;
  ALLOCATOR_PROPERTIES want = *request;
  if (want.cBuffers < 2) want.cBuffers = 2;
  // The largest picture: well above what any quantiser gives (the headers come on top).
  want.cbBuffer = static_cast<long>(vih->bmiHeader.biWidth * std::abs(vih->bmiHeader.biHeight) * 3 + 4096);
  if (want.cbAlign < 1) want.cbAlign = 1;
  ALLOCATOR_PROPERTIES actual = {};
  HRESULT hr = allocator->SetProperties(&want, &actual);
  if (FAILED(hr)) return hr;
  return actual.cbBuffer >= want.cbBuffer ? S_OK : E_FAIL;
}

HRESULT Mpeg4CodecFilter::OnStreamStart() {
  // The counters are reset before the input check, so a run without input logs zeros at stop.
  next_ = 0;
  have_frame_ = false;
  frames_ = skipped_ = repeated_ = key_frames_ = 0;
  bytes_ = 0;
  if (!Input().IsConnected()) return S_OK;
  mpeg4::RgbSource source = Source(Input().CurrentType());
  if (!encoder_.Open(source)) return E_UNEXPECTED;
  dsb::DebugLog(L"Microsoft MPEG-4 Video Codec V3: %dx%d, frame time %lld, %lu kbit/s", source.width,
                source.height, source.frame_time, static_cast<unsigned long>(state_.data_rate));
  return S_OK;
}

HRESULT Mpeg4CodecFilter::DeliverRepeat(REFERENCE_TIME start, REFERENCE_TIME stop) {
  // When the encoder has nothing to repeat, nothing is delivered and S_OK is returned.
  if (!encoder_.Repeat(&coded_)) return S_OK;
  dsb::ComPtr<IMediaSample> out;
  HRESULT hr = Output().GetDeliveryBuffer(out.Put(), &start, &stop, 0);
  if (FAILED(hr)) return hr;
  BYTE* dst = nullptr;
  if (FAILED(out->GetPointer(&dst)) || out->GetSize() < static_cast<long>(coded_.size())) return E_FAIL;
  std::memcpy(dst, coded_.data(), coded_.size());
  out->SetActualDataLength(static_cast<long>(coded_.size()));
  out->SetTime(&start, &stop);
  // A repeat is never a key picture or a discontinuity.
  out->SetSyncPoint(FALSE);
  out->SetDiscontinuity(FALSE);
  hr = Output().Deliver(out.Get());
  if (SUCCEEDED(hr)) {
    // Only delivered repeats are counted.
    ++repeated_;
    bytes_ += static_cast<int64_t>(coded_.size());
  }
  return hr;
}

// Frame times the source left out get repeats before the frame, so that AVI Mux finds every
// slot filled and never shows a predicted picture twice.
HRESULT Mpeg4CodecFilter::ProcessSample(IMediaSample* in) {
  if (Output().IsConnected()) {
    const VIDEOINFOHEADER* vih = VideoInputInfo(Input().CurrentType());
    const REFERENCE_TIME frame_time = vih && vih->AvgTimePerFrame > 0 ? vih->AvgTimePerFrame : kDefaultFrameTime;
    REFERENCE_TIME start = 0, stop = 0;
    if (SUCCEEDED(in->GetTime(&start, &stop))) {
      // Gaps are filled only after a frame has been coded, from half a frame time up to 5 seconds.
      // Example: with frame time 666,666, next_ 2,000,000 and start 3,400,000, the gap of
      // 1,400,000 gives (1,400,000 + 333,333) / 666,666 = 2 repeats, at 2,000,000–2,666,666 and
      // 2,666,666–3,333,332.
      if (have_frame_ && start - next_ >= frame_time / 2 && start - next_ <= kMaxRepeat) {
        const int64_t missing = (start - next_ + frame_time / 2) / frame_time;
        for (int64_t k = 0; k < missing; ++k) {
          HRESULT hr = DeliverRepeat(next_ + k * frame_time, next_ + (k + 1) * frame_time);
          if (FAILED(hr)) return hr;
        }
      }
      // The expected start of the next frame follows every timed frame, including frames after a
      // gap too long to fill.
      next_ = stop > start ? stop : start + frame_time;
    }
  }
  return TransformFilter::ProcessSample(in);
}

HRESULT Mpeg4CodecFilter::Transform(IMediaSample* in, IMediaSample* out) {
  BYTE *src = nullptr, *dst = nullptr;
  if (FAILED(in->GetPointer(&src)) || FAILED(out->GetPointer(&dst))) return E_POINTER;
  bool key = false;
  // A negative data length is passed as 0. A frame the encoder refuses, or one too large for the
  // buffer, is counted as skipped and S_FALSE is returned.
  if (!encoder_.Encode(src, static_cast<size_t>(std::max(0L, in->GetActualDataLength())), &coded_, &key) ||
      out->GetSize() < static_cast<long>(coded_.size())) {
    ++skipped_;
    return S_FALSE;
  }
  std::memcpy(dst, coded_.data(), coded_.size());
  out->SetActualDataLength(static_cast<long>(coded_.size()));
  out->SetSyncPoint(key ? TRUE : FALSE);
  // From now on, gaps before later frames get repeats.
  have_frame_ = true;
  ++frames_;
  if (key) ++key_frames_;
  bytes_ += static_cast<int64_t>(coded_.size());
  return S_OK;
}

void Mpeg4CodecFilter::OnStreamStop() {
  // The counters are atomic and are each read with load for the log.
  dsb::DebugLog(L"Microsoft MPEG-4 Video Codec V3: %ld frames (%ld key frames), %ld repeated for dropped "
                L"frames, %lld bytes, %ld short frames dropped",
                frames_.load(), key_frames_.load(), repeated_.load(), static_cast<long long>(bytes_.load()),
                skipped_.load());
}

STDMETHODIMP Mpeg4CodecFilter::ShowDialog(int dialog, HWND) {
  switch (dialog) {
    // A configuration dialog is reported as present.
    case VfwCompressDialog_QueryConfig:
      return S_OK;  // there is a configuration "dialog"
    case VfwCompressDialog_Config:
      // Nothing to configure: return at once so that no recording waits for a user.
      dsb::DebugLog(L"Microsoft MPEG-4 Video Codec V3: configuration requested; nothing to show");
      return S_OK;
    // No about box is offered.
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
  // A null buffer asks only for the size of the state.
  if (!state) {
    *size = sizeof(CodecState);
    return S_OK;
  }
  if (*size < static_cast<int>(sizeof(CodecState))) return E_INVALIDARG;
  // The state is copied byte for byte under the lock, so the copy is taken in one step.
  std::memcpy(state, &state_, sizeof(CodecState));
  *size = sizeof(CodecState);
  return S_OK;
}

STDMETHODIMP Mpeg4CodecFilter::SetState(LPVOID state, int size) {
  if (!state) return E_POINTER;
  // The size must match exactly. The magic, version and ranges are checked on a copy before
  // anything is locked or changed.
  if (size != static_cast<int>(sizeof(CodecState))) return E_INVALIDARG;
  CodecState s;
  std::memcpy(&s, state, sizeof s);
  if (s.magic != kStateMagic || s.version != 2 || s.quality > 10000 || s.key_frame_every == 0 ||
      s.data_rate < 16 || s.data_rate > 20000)
    return E_INVALIDARG;
  dsb::AutoLock lock(Lock());
  // The state can change only while stopped, so a running encoder keeps the settings it was opened
  // with.
  if (State() != State_Stopped) return VFW_E_NOT_STOPPED;
  state_ = s;
  dsb::DebugLog(L"Microsoft MPEG-4 Video Codec V3: state set: %u kbit/s, key frame every %u",
                s.data_rate, s.key_frame_every);
  return S_OK;
}
