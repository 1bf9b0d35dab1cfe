#include "peers/screen_source/screen_source.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "peers/asf_writer/video_frame.h"  // DibStride
#include "peers/dshow_base/capture_category.h"
#include "peers/dshow_base/com_ptr.h"
#include "peers/dshow_base/i420_video.h"
#include "peers/dshow_base/module.h"

// {B45D09F6-C696-469A-8011-537F7FC99310}
const CLSID CLSID_URevazaDarture = {
    0xb45d09f6, 0xc696, 0x469a, {0x80, 0x11, 0x53, 0x7f, 0x7f, 0xc9, 0x93, 0x10}};

namespace {

constexpr REFERENCE_TIME kSecond = 10000000;
// Frames waiting for delivery before new ones are dropped. A 1080p frame of planar YUV, as
// the encoders take it, is 3 MB: 12 buffers hold less than 8 of RGB24 did.
constexpr size_t kQueueDepth = 10;
constexpr long kBuffers = kQueueDepth + 2;  // the queued ones, one being filled, one downstream
// Slots a late grab may still fill, as many as the queue holds (333 ms at 30 fps; Wine's read
// of a full-HD screen stalls 150-230 ms now and then): their pictures are a little newer than
// their times say, which no one sees, while a dropped slot shows as a stutter.
constexpr int64_t kCatchUpSlots = static_cast<int64_t>(kQueueDepth);

const VIDEOINFOHEADER* VideoInfo(const AM_MEDIA_TYPE& mt) {
  if (mt.formattype != FORMAT_VideoInfo || !mt.pbFormat || mt.cbFormat < sizeof(VIDEOINFOHEADER))
    return nullptr;
  return reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
}

int RateFromFrameTime(REFERENCE_TIME frame_time) {
  if (frame_time <= 0) return 0;
  return static_cast<int>((kSecond + frame_time / 2) / frame_time);
}

}  // namespace

// ---------------------------------------------------------------------------------- CapturePin

CapturePin::CapturePin(ScreenSourceFilter* filter)
    : SourcePin(filter, L"Capture", kQueueDepth),
      owner_(filter),
      run_event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  Queue().SetThreadPriority(THREAD_PRIORITY_ABOVE_NORMAL);
}

CapturePin::~CapturePin() {
  if (run_event_) CloseHandle(run_event_);
}

HRESULT CapturePin::QueryExtra(REFIID iid, void** out) {
  if (iid == IID_IAMStreamConfig) {
    *out = static_cast<IAMStreamConfig*>(this);
  } else if (iid == IID_IKsPropertySet) {
    *out = static_cast<IKsPropertySet*>(this);
  } else if (iid == IID_IAMPushSource || iid == IID_IAMLatency) {
    *out = static_cast<IAMPushSource*>(this);
  } else if (iid == IID_IAMDroppedFrames) {
    *out = static_cast<IAMDroppedFrames*>(this);
  } else {
    return SourcePin::QueryExtra(iid, out);
  }
  AddRef();
  return S_OK;
}

int CapturePin::TypeCount(const CaptureConfig& config) {
  if (!config.Usable()) return 0;
  return config.Width() % 2 == 0 && config.Height() % 2 == 0 ? 3 : 2;
}

HRESULT CapturePin::MakeType(const CaptureConfig& config, int index, AM_MEDIA_TYPE* mt) const {
  if (index < 0) return E_INVALIDARG;
  if (index >= TypeCount(config)) return VFW_S_NO_MORE_ITEMS;
  // RGB24 and RGB32 in the preferred order, then planar YUV for pins that ask for it (a
  // format set with SetFormat comes first).
  int order[3] = {24, 32, 12};
  const int preferred = preferred_bits_;
  if (preferred == 32) std::swap(order[0], order[1]);
  if (preferred == 12 && TypeCount(config) == 3) std::rotate(order, order + 2, order + 3);
  const int bits = order[index];
  int width = static_cast<int>(config.Width());
  int height = static_cast<int>(config.Height());
  if (bits == 12) return dsb::MakeI420Type(width, height, kSecond / config.frame_rate, mt);
  uint32_t image = static_cast<uint32_t>(DibStride(width, bits)) * static_cast<uint32_t>(height);

  dsb::MediaType type;
  auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(
      type.AllocFormat(FORMAT_VideoInfo, sizeof(VIDEOINFOHEADER)));
  if (!vih) return E_OUTOFMEMORY;
  vih->AvgTimePerFrame = kSecond / config.frame_rate;
  vih->dwBitRate = static_cast<DWORD>(static_cast<uint64_t>(image) * 8 * config.frame_rate);
  vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  vih->bmiHeader.biWidth = width;
  vih->bmiHeader.biHeight = height;  // bottom-up
  vih->bmiHeader.biPlanes = 1;
  vih->bmiHeader.biBitCount = static_cast<WORD>(bits);
  vih->bmiHeader.biCompression = BI_RGB;
  vih->bmiHeader.biSizeImage = image;
  type->majortype = MEDIATYPE_Video;
  type->subtype = bits == 32 ? MEDIASUBTYPE_RGB32 : MEDIASUBTYPE_RGB24;
  type->bFixedSizeSamples = TRUE;
  type->bTemporalCompression = FALSE;
  type->lSampleSize = image;
  return dsb::CopyMediaType(*mt, type.Get());
}

HRESULT CapturePin::GetMediaType(int index, AM_MEDIA_TYPE* mt) {
  return MakeType(owner_->Config(), index, mt);
}

HRESULT CapturePin::CheckMediaType(const AM_MEDIA_TYPE& mt) {
  const VIDEOINFOHEADER* vih = VideoInfo(mt);
  if (mt.majortype != MEDIATYPE_Video || !vih) return S_FALSE;
  CaptureConfig config = owner_->Config();
  if (!config.Usable()) return S_FALSE;
  const BITMAPINFOHEADER& bmi = vih->bmiHeader;
  if (mt.subtype == MEDIASUBTYPE_IYUV) {
    if (!dsb::I420VideoInfo(mt) || bmi.biWidth != config.Width() || std::abs(bmi.biHeight) != config.Height())
      return S_FALSE;
  } else {
    int bits = 0;
    if (mt.subtype == MEDIASUBTYPE_RGB24) bits = 24;
    if (mt.subtype == MEDIASUBTYPE_RGB32) bits = 32;
    if (!bits || bmi.biBitCount != bits || bmi.biCompression != BI_RGB) return S_FALSE;
    if (bmi.biWidth != config.Width() || bmi.biHeight != config.Height()) return S_FALSE;
  }
  // The frame rate is the configuration's; an unspecified frame time means the same.
  if (vih->AvgTimePerFrame != 0 && RateFromFrameTime(vih->AvgTimePerFrame) != config.frame_rate)
    return S_FALSE;
  return S_OK;
}

STDMETHODIMP CapturePin::Connect(IPin* receiver, const AM_MEDIA_TYPE* mt) {
  dsb::AutoLock lock(owner_->Lock());
  if (!IsConnected() && FilterStopped()) {
    owner_->RefreshConfig();
    ++type_version_;
  }
  // A pin that lists planar YUV among its types (the encoders) gets it, unless a format was
  // set: the frame it codes, made in one pass from the grab, at half the bytes of RGB24.
  if (!IsConnected() && preferred_bits_ == 0 && receiver && dsb::PrefersI420(receiver)) {
    dsb::MediaType yuv;
    const CaptureConfig config = owner_->Config();
    if (MakeType(config, TypeCount(config) - 1, &yuv.Get()) == S_OK && yuv->subtype == MEDIASUBTYPE_IYUV &&
        dsb::MatchesPartial(yuv.Get(), mt) && SUCCEEDED(SourcePin::Connect(receiver, &yuv.Get())))
      return S_OK;
  }
  return SourcePin::Connect(receiver, mt);
}

HRESULT CapturePin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  const VIDEOINFOHEADER* vih = VideoInfo(CurrentType());
  if (!vih) return E_UNEXPECTED;
  ALLOCATOR_PROPERTIES want = *request;
  if (want.cBuffers < kBuffers) want.cBuffers = kBuffers;
  want.cbBuffer = static_cast<long>(vih->bmiHeader.biSizeImage);
  if (want.cbAlign < 16) want.cbAlign = 16;
  ALLOCATOR_PROPERTIES actual = {};
  HRESULT hr = allocator->SetProperties(&want, &actual);
  if (FAILED(hr)) return hr;
  if (actual.cbBuffer < want.cbBuffer || actual.cBuffers < 1) return E_FAIL;
  return S_OK;
}

void CapturePin::StartStream(const CaptureConfig& config) {
  stream_config_ = config;
  const GUID subtype = CurrentType().subtype;
  bits_per_pixel_ = subtype == MEDIASUBTYPE_RGB32 ? 32 : subtype == MEDIASUBTYPE_IYUV ? 12 : 24;
  image_size_ = ScreenGrabber::FrameBytes(static_cast<int>(config.Width()), static_cast<int>(config.Height()),
                                          bits_per_pixel_);
  next_frame_ = 0;
  resync_ = true;
  dropped_late_ = 0;
  dropped_busy_ = 0;
  captured_ = 0;
  grab_time_.Reset();
  lateness_.Reset();
  delivered_end_ = 0;
  ended_at_ = -1;
  if (run_event_) ResetEvent(run_event_);
}

HRESULT CapturePin::Active() {
  // Configured before the producer thread starts; it then waits for Run.
  StartStream(owner_->ConfigForRun());
  return SourcePin::Active();
}

void CapturePin::PauseRunning(REFERENCE_TIME paused_at) {
  if (run_event_) ResetEvent(run_event_);
  // A frame being captured reaches the queue before the pin drains it (SourcePin::Pausing).
  std::lock_guard<std::mutex> wait_for_frame(producing_);
  // The slot the pause fell in shows the last picture grabbed, so that the picture lasts up to
  // the pause as the sound does (the encoders repeat the picture over any slots between).
  if (captured_ > 0 && paused_at > delivered_end_) {
    const int64_t slot = paused_at * stream_config_.frame_rate / kSecond;
    if (slot >= next_frame_) {
      dropped_late_ += static_cast<long>(slot - next_frame_);
      next_frame_ = slot;
      if (QueueFrame() != S_OK) ++dropped_busy_;
      ++next_frame_;
    }
  }
  if (captured_ > 0) ended_at_ = delivered_end_;
}

HRESULT CapturePin::StreamEnd(REFERENCE_TIME* end) const {
  if (!end) return E_POINTER;
  const REFERENCE_TIME at = ended_at_;
  if (at < 0) return S_FALSE;
  *end = at;
  return S_OK;
}

void CapturePin::ResumeRunning() {
  ended_at_ = -1;
  resync_ = true;
  if (run_event_) SetEvent(run_event_);
}

void CapturePin::StopStream() {
  if (run_event_) ResetEvent(run_event_);
  dsb::DebugLog(L"URevazaDarture: (%d,%d)-(%d,%d) at %d fps, %d-bit: %lu frames delivered, "
                L"%ld dropped (%ld late, %ld with downstream busy, %lu refused downstream, "
                L"%lu at pause)",
                stream_config_.left, stream_config_.top, stream_config_.right,
                stream_config_.bottom, stream_config_.frame_rate, bits_per_pixel_,
                static_cast<unsigned long>(Queue().Delivered()), TotalDropped(),
                static_cast<long>(dropped_late_), static_cast<long>(dropped_busy_),
                static_cast<unsigned long>(Queue().Refused()),
                static_cast<unsigned long>(DiscardedByPause()));
  dsb::DebugLog(L"URevazaDarture: a grab took %.1f ms (longest %.1f), began %.1f ms after its "
                L"slot (latest %.1f); downstream received a frame in %.1f ms (longest %.1f); "
                L"%lu frames queued at most",
                grab_time_.MeanMs(), grab_time_.LongestMs(), lateness_.MeanMs(),
                lateness_.LongestMs(), Queue().ReceiveTime().MeanMs(),
                Queue().ReceiveTime().LongestMs(), static_cast<unsigned long>(Queue().MostPending()));
}

long CapturePin::TotalDropped() {
  // Frames refused downstream or discarded by a pause are lost as well.
  return dropped_late_ + dropped_busy_ + static_cast<long>(Queue().Refused() + DiscardedByPause());
}

REFERENCE_TIME CapturePin::SlotStart(int64_t frame) const {
  return frame * kSecond / stream_config_.frame_rate;
}

bool CapturePin::WaitForRunning() {
  if (owner_->State() == State_Running) return true;
  HANDLE events[2] = {StopEvent(), run_event_};
  return WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1;
}

void CapturePin::OnThreadStart() {
  // A capture must keep its slots while the machine is busy, as capture filters do.
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
  if (!grabber_.Open(static_cast<int>(stream_config_.Width()),
                     static_cast<int>(stream_config_.Height()), bits_per_pixel_))
    dsb::DebugLog(L"URevazaDarture: cannot prepare a %lldx%lld capture bitmap",
                  stream_config_.Width(), stream_config_.Height());
}

void CapturePin::OnThreadStop() { grabber_.Close(); }

HRESULT CapturePin::Produce() {
  if (grabber_.ImageSize() == 0) return E_OUTOFMEMORY;  // reported as EC_ERRORABORT
  if (!WaitForRunning()) return S_OK;  // stopping
  REFERENCE_TIME now = 0;
  if (!owner_->StreamTime(&now)) {  // paused meanwhile
    WaitForStop(1);
    return S_OK;
  }
  const int rate = stream_config_.frame_rate;
  if (resync_.exchange(false)) {
    // After Run: start at the slot that begins at or after now; time spent paused is not
    // counted as dropped frames.
    int64_t first = now <= 0 ? 0 : (now * rate + kSecond - 1) / kSecond;
    if (first > next_frame_) next_frame_ = first;
  }
  REFERENCE_TIME due = SlotStart(next_frame_);
  if (now < due) {
    WaitForStop(static_cast<DWORD>((due - now + 9999) / 10000));
    return S_OK;
  }
  // A grab that fell behind (a slow grab, a thread that did not get to run) catches up: the
  // slots that passed are grabbed back to back under their own times while it is at most
  // kCatchUpSlots behind the current slot; slots further back are counted dropped.
  int64_t current = now * rate / kSecond;
  if (current - next_frame_ > kCatchUpSlots) {
    dropped_late_ += static_cast<long>(current - kCatchUpSlots - next_frame_);
    next_frame_ = current - kCatchUpSlots;
  }

  lateness_.Add((now - SlotStart(next_frame_)) / 10);
  const int64_t began = dsb::NowMicroseconds();
  const HRESULT captured = CaptureFrame();
  grab_time_.Add(dsb::NowMicroseconds() - began);
  if (captured == VFW_E_NOT_COMMITTED) {
    // Downstream stopped before us: wait for our own stop.
    WaitForStop(static_cast<DWORD>(kSecond / rate / 10000));
  }
  return S_OK;
}

HRESULT CapturePin::CaptureFrame() {
  std::lock_guard<std::mutex> frame(producing_);
  if (owner_->State() != State_Running) return S_FALSE;  // paused meanwhile: capture nothing
  const HRESULT hr = grabber_.Grab(stream_config_.left, stream_config_.top) ? QueueFrame() : E_FAIL;
  if (hr == VFW_E_NOT_COMMITTED) return hr;
  // The queue is full (downstream is behind), no buffer was free, or the screen could not be read.
  if (hr != S_OK) ++dropped_busy_;
  ++next_frame_;
  return S_OK;
}

HRESULT CapturePin::QueueFrame() {
  dsb::ComPtr<IMediaSample> sample;
  HRESULT hr = GetDeliveryBuffer(sample.Put(), nullptr, nullptr, AM_GBF_NOWAIT);
  if (FAILED(hr)) return hr;
  if (static_cast<uint32_t>(sample->GetSize()) < image_size_) return E_FAIL;
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  grabber_.CopyTo(data);
  sample->SetActualDataLength(static_cast<long>(image_size_));
  REFERENCE_TIME start = SlotStart(next_frame_), stop = SlotStart(next_frame_ + 1);
  sample->SetTime(&start, &stop);
  LONGLONG media_start = next_frame_, media_stop = next_frame_ + 1;
  sample->SetMediaTime(&media_start, &media_stop);
  sample->SetSyncPoint(TRUE);
  if (!Queue().Push(sample.Get())) return S_FALSE;
  ++captured_;
  delivered_end_ = stop;
  return S_OK;
}

STDMETHODIMP CapturePin::SetFormat(AM_MEDIA_TYPE* mt) {
  if (!mt) return E_POINTER;
  dsb::AutoLock lock(owner_->Lock());
  if (!FilterStopped()) return VFW_E_NOT_STOPPED;
  if (!IsConnected()) owner_->RefreshConfig();
  if (CheckMediaType(*mt) != S_OK) return VFW_E_INVALIDMEDIATYPE;
  int bits = mt->subtype == MEDIASUBTYPE_RGB32 ? 32 : mt->subtype == MEDIASUBTYPE_IYUV ? 12 : 24;
  if (IsConnected() && CurrentType().subtype != mt->subtype) {
    if (Peer()->QueryAccept(mt) != S_OK) return VFW_E_INVALIDMEDIATYPE;
    IFilterGraph* graph = owner_->Graph();
    if (!graph) return VFW_E_NOT_IN_GRAPH;
    preferred_bits_ = bits;
    ++type_version_;
    return graph->Reconnect(this);
  }
  preferred_bits_ = bits;
  ++type_version_;
  return S_OK;
}

STDMETHODIMP CapturePin::GetFormat(AM_MEDIA_TYPE** mt) {
  if (!mt) return E_POINTER;
  dsb::AutoLock lock(owner_->Lock());
  *mt = nullptr;
  dsb::MediaType type;
  if (IsConnected()) {
    type = CurrentType();
  } else {
    HRESULT hr = MakeType(owner_->Config(), 0, &type.Get());
    if (hr != S_OK) return FAILED(hr) ? hr : VFW_E_NO_ACCEPTABLE_TYPES;
  }
  *mt = dsb::CreateMediaType(type.Get());
  return *mt ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CapturePin::GetNumberOfCapabilities(int* count, int* size) {
  if (!count || !size) return E_POINTER;
  *count = TypeCount(owner_->Config());
  *size = sizeof(VIDEO_STREAM_CONFIG_CAPS);
  return S_OK;
}

STDMETHODIMP CapturePin::GetStreamCaps(int index, AM_MEDIA_TYPE** mt, BYTE* caps_bytes) {
  if (!mt || !caps_bytes) return E_POINTER;
  *mt = nullptr;
  CaptureConfig config = owner_->Config();
  dsb::MediaType type;
  HRESULT hr = MakeType(config, index, &type.Get());
  if (hr != S_OK) return FAILED(hr) ? hr : S_FALSE;
  auto* caps = reinterpret_cast<VIDEO_STREAM_CONFIG_CAPS*>(caps_bytes);
  std::memset(caps, 0, sizeof *caps);
  const VIDEOINFOHEADER* vih = type.Format<VIDEOINFOHEADER>();
  SIZE size = {vih->bmiHeader.biWidth, vih->bmiHeader.biHeight};
  caps->guid = FORMAT_VideoInfo;
  caps->InputSize = caps->MinCroppingSize = caps->MaxCroppingSize = size;
  caps->MinOutputSize = caps->MaxOutputSize = size;
  caps->CropGranularityX = caps->CropGranularityY = 1;
  caps->CropAlignX = caps->CropAlignY = 1;
  caps->OutputGranularityX = caps->OutputGranularityY = 1;
  caps->MinFrameInterval = caps->MaxFrameInterval = vih->AvgTimePerFrame;
  caps->MinBitsPerSecond = caps->MaxBitsPerSecond = static_cast<LONG>(vih->dwBitRate);
  *mt = dsb::CreateMediaType(type.Get());
  return *mt ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CapturePin::Set(REFGUID set, DWORD, LPVOID, DWORD, LPVOID, DWORD) {
  return dsb::CapturePinPropertySet(set);
}

STDMETHODIMP CapturePin::Get(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD size,
                             DWORD* returned) {
  return dsb::CapturePinPropertyGet(set, id, data, size, returned);
}

STDMETHODIMP CapturePin::QuerySupported(REFGUID set, DWORD id, DWORD* support) {
  return dsb::CapturePinPropertySupported(set, id, support);
}

STDMETHODIMP CapturePin::GetLatency(REFERENCE_TIME* latency) {
  if (!latency) return E_POINTER;
  *latency = kSecond / owner_->Config().frame_rate;
  return S_OK;
}

STDMETHODIMP CapturePin::GetPushSourceFlags(ULONG* flags) {
  if (!flags) return E_POINTER;
  *flags = push_flags_;
  return S_OK;
}

STDMETHODIMP CapturePin::SetPushSourceFlags(ULONG flags) {
  push_flags_ = flags;
  return S_OK;
}

STDMETHODIMP CapturePin::SetStreamOffset(REFERENCE_TIME offset) {
  stream_offset_ = offset;
  return S_OK;
}

STDMETHODIMP CapturePin::GetStreamOffset(REFERENCE_TIME* offset) {
  if (!offset) return E_POINTER;
  *offset = stream_offset_;
  return S_OK;
}

STDMETHODIMP CapturePin::GetMaxStreamOffset(REFERENCE_TIME* offset) {
  if (!offset) return E_POINTER;
  *offset = max_stream_offset_;
  return S_OK;
}

STDMETHODIMP CapturePin::SetMaxStreamOffset(REFERENCE_TIME offset) {
  max_stream_offset_ = offset;
  return S_OK;
}

STDMETHODIMP CapturePin::GetNumDropped(long* dropped) {
  if (!dropped) return E_POINTER;
  *dropped = TotalDropped();
  return S_OK;
}

STDMETHODIMP CapturePin::GetNumNotDropped(long* delivered) {
  if (!delivered) return E_POINTER;
  *delivered = static_cast<long>(Queue().Delivered());
  return S_OK;
}

STDMETHODIMP CapturePin::GetDroppedInfo(long, long*, long* copied) {
  if (copied) *copied = 0;
  return E_NOTIMPL;  // which frames were dropped is not kept
}

STDMETHODIMP CapturePin::GetAverageFrameSize(long* size) {
  if (!size) return E_POINTER;
  *size = static_cast<long>(image_size_);
  return S_OK;
}

// -------------------------------------------------------------------------- ScreenSourceFilter

ScreenSourceFilter::ScreenSourceFilter() : Filter(CLSID_URevazaDarture, L"URevazaDarture"), pin_(this) {
  RefreshConfig();
}

ScreenSourceFilter::~ScreenSourceFilter() {
  // A graph released without stopping: end the producer while the pin is still whole.
  Stop();
}

HRESULT ScreenSourceFilter::Create(IUnknown** object) {
  auto* filter = new (std::nothrow) ScreenSourceFilter();
  if (!filter) return E_OUTOFMEMORY;
  *object = static_cast<IBaseFilter*>(filter);
  return S_OK;
}

HRESULT ScreenSourceFilter::QueryExtra(REFIID iid, void** out) {
  if (iid == IID_IAMFilterMiscFlags) {
    *out = static_cast<IAMFilterMiscFlags*>(this);
    AddRef();
    return S_OK;
  }
  if (iid == dsb::IID_IStreamEnd) {
    *out = static_cast<dsb::IStreamEnd*>(this);
    AddRef();
    return S_OK;
  }
  return Filter::QueryExtra(iid, out);
}

STDMETHODIMP ScreenSourceFilter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
  HRESULT hr = Filter::JoinFilterGraph(graph, name);
  if (graph && SUCCEEDED(hr)) RefreshConfig();
  return hr;
}

CaptureConfig ScreenSourceFilter::RefreshConfig() {
  std::wstring notes;
  CaptureConfig config = ReadCaptureConfig(&notes);
  dsb::AutoLock lock(Lock());
  config_ = config;
  if (!notes.empty()) dsb::DebugLog(L"URevazaDarture:%ls", notes.c_str());
  if (!config.Usable())
    dsb::DebugLog(L"URevazaDarture: region (%d,%d)-(%d,%d) cannot be captured; no format offered",
                  config.left, config.top, config.right, config.bottom);
  return config;
}

CaptureConfig ScreenSourceFilter::Config() {
  dsb::AutoLock lock(Lock());
  return config_;
}

CaptureConfig ScreenSourceFilter::ConfigForRun() {
  // Read for every run. A format the connection no longer matches keeps the connected size
  // and rate at the new position (a new size needs a new connection).
  CaptureConfig run = RefreshConfig();
  const VIDEOINFOHEADER* vih = VideoInfo(pin_.CurrentType());
  if (!vih) return run;
  CaptureConfig connected = run;
  connected.right = run.left + vih->bmiHeader.biWidth;
  connected.bottom = run.top + vih->bmiHeader.biHeight;
  connected.frame_rate = RateFromFrameTime(vih->AvgTimePerFrame);
  if (!run.SameFormat(connected))
    dsb::DebugLog(L"URevazaDarture: registry asks %lldx%lld at %d fps but the pin is connected "
                  L"for %lldx%lld at %d fps; capturing the connected size at (%d,%d)",
                  run.Width(), run.Height(), run.frame_rate, connected.Width(),
                  connected.Height(), connected.frame_rate, run.left, run.top);
  return connected;
}

void ScreenSourceFilter::OnStreamStop() { pin_.StopStream(); }

HRESULT ScreenSourceFilter::OnRun(REFERENCE_TIME) {
  pin_.ResumeRunning();
  return S_OK;
}

void ScreenSourceFilter::OnPause() { pin_.PauseRunning(PausedAt()); }
