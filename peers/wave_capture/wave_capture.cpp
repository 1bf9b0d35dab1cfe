/*
 * Builds the capture filter. WaveCapturePin negotiates one PCM format (set through IAMStreamConfig
 * and judged by CheckPcm) and its buffer sizes. On Active it opens a waveIn device for the first
 * enabled line and starts it at once. The producer thread waits on the device's event and turns
 * each filled WAVEHDR into a sample, timed by ArrivalTimeline from the stream time of its arrival;
 * audio is discarded while the graph is not running. On a pause the device is stopped, its last
 * buffers are handed over and padded with silence up to where the picture ended, and Running
 * starts the device again; MixerLinePin only writes a line's switch and tells the capture pin.
 */
#include "peers/wave_capture/wave_capture.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "peers/dshow_base/capture_category.h"
#include "peers/dshow_base/com_ptr.h"
#include "peers/dshow_base/module.h"

// {66D4C035-44FB-4BF1-B34F-8E2E1418206C}
const CLSID CLSID_TavloWaveCapture = {
    0x66d4c035, 0x44fb, 0x4bf1, {0xb3, 0x4f, 0x8e, 0x2e, 0x14, 0x18, 0x20, 0x6c}};

namespace {

// REFERENCE_TIME counts 100-ns units, so one millisecond is 10000 and the tolerance below is
// 2,000,000.
constexpr REFERENCE_TIME kMillisecond = 10000;
// Buffers arriving this much later than the previous one ended start the timeline again.
constexpr REFERENCE_TIME kArrivalTolerance = 200 * kMillisecond;
constexpr size_t kQueueDepth = 16;

// The capabilities: 16 and 8 bits, stereo and mono, any rate in the supported range.
struct Capability {
  uint16_t channels, bits;
};
// Each entry is one GetStreamCaps index with fixed channels and bits; the rate is open across
// kMinRate..kMaxRate.
constexpr Capability kCapabilities[] = {{2, 16}, {1, 16}, {2, 8}, {1, 8}};
constexpr int kCapabilityCount = sizeof kCapabilities / sizeof kCapabilities[0];

// The PCM fields of a media type; false when it is no wave format.
bool PcmOf(const AM_MEDIA_TYPE& mt, wavecap::PcmFormat* f) {
  // 16 bytes is WAVEFORMATEX up to cbSize, so a block without cbSize is accepted; the tag is
  // copied unchanged for CheckPcm to judge.
  if (mt.formattype != FORMAT_WaveFormatEx || !mt.pbFormat || mt.cbFormat < 16) return false;
  const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
  f->tag = wf->wFormatTag;
  f->channels = wf->nChannels;
  f->rate = wf->nSamplesPerSec;
  f->avg_bytes = wf->nAvgBytesPerSec;
  f->block_align = wf->nBlockAlign;
  f->bits = wf->wBitsPerSample;
  return true;
}

WAVEFORMATEX WaveFormatOf(const wavecap::PcmFormat& f) {
  WAVEFORMATEX wf = {};
  // The tag is written as PCM whatever f.tag holds, and cbSize is 0 because plain PCM carries no
  // extra bytes.
  wf.wFormatTag = WAVE_FORMAT_PCM;
  wf.nChannels = f.channels;
  wf.nSamplesPerSec = f.rate;
  wf.nAvgBytesPerSec = f.avg_bytes;
  wf.nBlockAlign = f.block_align;
  wf.wBitsPerSample = f.bits;
  wf.cbSize = 0;
  return wf;
}

// Fills a temporary type and copies it into mt; lSampleSize is one block, the unit every size here
// is rounded to.
HRESULT MakeType(const wavecap::PcmFormat& f, AM_MEDIA_TYPE* mt) {
  dsb::MediaType type;
  auto* wf = reinterpret_cast<WAVEFORMATEX*>(type.AllocFormat(FORMAT_WaveFormatEx, sizeof(WAVEFORMATEX)));
  if (!wf) return E_OUTOFMEMORY;
  *wf = WaveFormatOf(f);
  type->majortype = MEDIATYPE_Audio;
  type->subtype = MEDIASUBTYPE_PCM;
  type->bFixedSizeSamples = TRUE;
  type->bTemporalCompression = FALSE;
  type->lSampleSize = f.block_align;
  return dsb::CopyMediaType(*mt, type.Get());
}

}  // namespace

// ------------------------------------------------------------------------------ WaveCapturePin

WaveCapturePin::WaveCapturePin(WaveCaptureFilter* filter)
    : SourcePin(filter, L"Capture", kQueueDepth),
      owner_(filter),
      format_(wavecap::MakePcm(2, 44100, 16)),
      timeline_(kArrivalTolerance) {}

// Each interface handed out here gets its reference from AddRef; anything else goes to SourcePin.
HRESULT WaveCapturePin::QueryExtra(REFIID iid, void** out) {
  if (iid == IID_IAMStreamConfig) {
    *out = static_cast<IAMStreamConfig*>(this);
  } else if (iid == IID_IAMBufferNegotiation) {
    *out = static_cast<IAMBufferNegotiation*>(this);
  } else if (iid == IID_IKsPropertySet) {
    *out = static_cast<IKsPropertySet*>(this);
  } else {
    return SourcePin::QueryExtra(iid, out);
  }
  AddRef();
  return S_OK;
}

// A refused type gives S_FALSE, not an error, and any format CheckPcm passes is accepted, not only
// format_.
HRESULT WaveCapturePin::CheckMediaType(const AM_MEDIA_TYPE& mt) {
  wavecap::PcmFormat f;
  if (mt.majortype != MEDIATYPE_Audio || mt.subtype != MEDIASUBTYPE_PCM || !PcmOf(mt, &f))
    return S_FALSE;
  return wavecap::CheckPcm(f) == wavecap::PcmCheck::kOk ? S_OK : S_FALSE;
}

// Only index 0 exists: the type built from format_, so a connection made after SetFormat proposes
// the set format.
HRESULT WaveCapturePin::GetMediaType(int index, AM_MEDIA_TYPE* mt) {
  if (index < 0) return E_INVALIDARG;
  if (index > 0) return VFW_S_NO_MORE_ITEMS;
  dsb::AutoLock lock(owner_->Lock());
  return MakeType(format_, mt);
}

STDMETHODIMP WaveCapturePin::SetFormat(AM_MEDIA_TYPE* mt) {
  if (!mt) return E_POINTER;
  dsb::AutoLock lock(owner_->Lock());
  if (!FilterStopped()) return VFW_E_NOT_STOPPED;
  wavecap::PcmFormat f;
  if (mt->majortype != MEDIATYPE_Audio || mt->subtype != MEDIASUBTYPE_PCM || !PcmOf(*mt, &f)) {
    dsb::DebugLog(L"Tavlo Wave Capture: SetFormat refused: not a PCM wave format");
    return VFW_E_INVALIDMEDIATYPE;
  }
  wavecap::PcmCheck check = wavecap::CheckPcm(f);
  if (check != wavecap::PcmCheck::kOk) {
    // The format in use stays as it was.
    dsb::DebugLog(L"Tavlo Wave Capture: SetFormat refused %u channels, %lu Hz, %u bits, block %u, "
                  L"%lu bytes/s: %hs",
                  f.channels, static_cast<unsigned long>(f.rate), f.bits, f.block_align,
                  static_cast<unsigned long>(f.avg_bytes), wavecap::Describe(check));
    return VFW_E_INVALIDMEDIATYPE;
  }
  // format_ changes before the reconnection so that the types offered during it are the new ones;
  // type_version_ is what MediaTypeVersion reports, so it moves on the change and again on a
  // rollback.
  wavecap::PcmFormat previous = format_;
  format_ = f;
  ++type_version_;
  // Connected, the peer must accept the new type and the graph must reconnect; any failure
  // restores previous, so format_ matches the connection again.
  if (IsConnected()) {
    dsb::MediaType wanted;
    HRESULT hr = MakeType(f, &wanted.Get());
    // Only S_OK counts as acceptance; S_FALSE from QueryAccept is a refusal.
    if (SUCCEEDED(hr)) hr = Peer()->QueryAccept(&wanted.Get()) == S_OK ? S_OK : VFW_E_INVALIDMEDIATYPE;
    IFilterGraph* graph = owner_->Graph();
    if (SUCCEEDED(hr) && !graph) hr = VFW_E_NOT_IN_GRAPH;
    if (SUCCEEDED(hr)) hr = graph->Reconnect(this);
    if (FAILED(hr)) {
      format_ = previous;
      ++type_version_;
      return hr;
    }
  }
  dsb::DebugLog(L"Tavlo Wave Capture: format %u channels, %lu Hz, %u bits", f.channels,
                static_cast<unsigned long>(f.rate), f.bits);
  return S_OK;
}

STDMETHODIMP WaveCapturePin::GetFormat(AM_MEDIA_TYPE** mt) {
  if (!mt) return E_POINTER;
  dsb::AutoLock lock(owner_->Lock());
  *mt = nullptr;
  dsb::MediaType type;
  // Connected, the type in use is reported; otherwise the type the next connection will be
  // offered.
  if (IsConnected()) {
    type = CurrentType();
  } else {
    HRESULT hr = MakeType(format_, &type.Get());
    if (FAILED(hr)) return hr;
  }
  *mt = dsb::CreateMediaType(type.Get());
  return *mt ? S_OK : E_OUTOFMEMORY;
}

// size tells the caller how large a caps block to pass to GetStreamCaps: one
// AUDIO_STREAM_CONFIG_CAPS.
STDMETHODIMP WaveCapturePin::GetNumberOfCapabilities(int* count, int* size) {
  if (!count || !size) return E_POINTER;
  *count = kCapabilityCount;
  *size = sizeof(AUDIO_STREAM_CONFIG_CAPS);
  return S_OK;
}

STDMETHODIMP WaveCapturePin::GetStreamCaps(int index, AM_MEDIA_TYPE** mt, BYTE* caps_bytes) {
  if (!mt || !caps_bytes) return E_POINTER;
  *mt = nullptr;
  if (index < 0) return E_INVALIDARG;
  // An index past the end is S_FALSE rather than an error, ending the enumeration.
  if (index >= kCapabilityCount) return S_FALSE;
  const Capability& c = kCapabilities[index];
  dsb::MediaType type;
  // A sample type at 44100 Hz; the caps below state that any whole rate from kMinRate to kMaxRate
  // works with these channels and bits.
  HRESULT hr = MakeType(wavecap::MakePcm(c.channels, 44100, c.bits), &type.Get());
  if (FAILED(hr)) return hr;
  auto* caps = reinterpret_cast<AUDIO_STREAM_CONFIG_CAPS*>(caps_bytes);
  std::memset(caps, 0, sizeof *caps);
  caps->guid = MEDIATYPE_Audio;
  caps->MinimumChannels = caps->MaximumChannels = c.channels;
  caps->ChannelsGranularity = 1;
  caps->MinimumBitsPerSample = caps->MaximumBitsPerSample = c.bits;
  caps->BitsPerSampleGranularity = 8;
  caps->MinimumSampleFrequency = wavecap::kMinRate;
  caps->MaximumSampleFrequency = wavecap::kMaxRate;
  caps->SampleFrequencyGranularity = 1;
  *mt = dsb::CreateMediaType(type.Get());
  return *mt ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP WaveCapturePin::SuggestAllocatorProperties(const ALLOCATOR_PROPERTIES* props) {
  if (!props) return E_POINTER;
  wavecap::Buffers s;
  s.count = props->cBuffers;
  s.size = props->cbBuffer;
  s.align = props->cbAlign;
  s.prefix = props->cbPrefix;
  // Out-of-range values give E_INVALIDARG before any locking; -1 fields pass and leave the choice
  // to PlanBuffers.
  if (!wavecap::SuggestionValid(s)) return E_INVALIDARG;
  dsb::AutoLock lock(owner_->Lock());
  if (IsConnected()) return VFW_E_ALREADY_CONNECTED;  // it would not apply any more
  suggested_ = s;
  dsb::DebugLog(L"Tavlo Wave Capture: buffers suggested: count %ld, size %ld, align %ld, prefix %ld",
                props->cBuffers, props->cbBuffer, props->cbAlign, props->cbPrefix);
  return S_OK;
}

STDMETHODIMP WaveCapturePin::GetAllocatorProperties(ALLOCATOR_PROPERTIES* props) {
  if (!props) return E_POINTER;
  dsb::AutoLock lock(owner_->Lock());
  // Only a connected pin has an allocator whose properties are the agreed ones.
  if (!IsConnected() || !Allocator()) return VFW_E_NOT_CONNECTED;
  return Allocator()->GetProperties(props);
}

// The downstream request gives alignment and prefix, the suggestion overrides, and PlanBuffers
// fills the rest from the format. Example: 16-bit stereo at 44100 Hz is 176400 bytes/s, so about
// 100 ms is about 17640 bytes per buffer, 8 buffers.
HRESULT WaveCapturePin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  wavecap::PcmFormat f;
  if (!PcmOf(CurrentType(), &f)) return E_UNEXPECTED;
  wavecap::Buffers downstream;
  downstream.count = request->cBuffers;
  downstream.size = request->cbBuffer;
  downstream.align = request->cbAlign;
  downstream.prefix = request->cbPrefix;
  wavecap::Buffers plan = wavecap::PlanBuffers(suggested_, f, downstream);
  ALLOCATOR_PROPERTIES want = {plan.count, plan.size, plan.align, plan.prefix};
  ALLOCATOR_PROPERTIES actual = {};
  HRESULT hr = allocator->SetProperties(&want, &actual);
  if (FAILED(hr)) return hr;
  // The allocator may change the request; a buffer smaller than planned, or no buffer at all,
  // fails, while a lower count is accepted.
  if (actual.cbBuffer < want.cbBuffer || actual.cBuffers < 1) return E_FAIL;
  return S_OK;
}

HRESULT WaveCapturePin::Active() {
  // The run's format comes from the connected type, not from format_, which SetFormat may change.
  if (!PcmOf(CurrentType(), &stream_format_)) return E_UNEXPECTED;
  ALLOCATOR_PROPERTIES props = {};
  if (!Allocator() || FAILED(Allocator()->GetProperties(&props)) || props.cbBuffer <= 0)
    return VFW_E_NO_ALLOCATOR;
  // One device buffer fills one sample.
  uint32_t bytes = static_cast<uint32_t>(props.cbBuffer) -
                   static_cast<uint32_t>(props.cbBuffer) % stream_format_.block_align;
  // Example: 17640-byte buffers at 176400 bytes/s need 10 to cover a second.
  int count = wavecap::DeviceBufferCount(static_cast<int32_t>(bytes), stream_format_);

  // The line is read from the registry once per run; later switches only mute or unmute through
  // LineSwitched and never change device_.
  line_ = FirstEnabledLine();
  muted_ = LineSilent(line_);
  // A silent line (or none) still records from the playback monitor, which paces the silence.
  device_ = LineDevice(line_);
  WAVEFORMATEX wf = WaveFormatOf(stream_format_);
  MMRESULT r = input_.Open(device_, wf, bytes, count);
  // When the line's device does not open, WAVE_MAPPER is tried once; a second failure means no
  // capture.
  if (r != MMSYSERR_NOERROR && device_ != WAVE_MAPPER) {
    device_ = WAVE_MAPPER;
    r = input_.Open(device_, wf, bytes, count);
  }
  if (r != MMSYSERR_NOERROR) {
    dsb::DebugLog(L"Tavlo Wave Capture: cannot open a wave input (error %u)", r);
    return VFW_E_NO_CAPTURE_HARDWARE;
  }
  // The quantum is one block's duration, so what the timeline cuts is whole blocks; at 44100 Hz
  // one block lasts about 227 units.
  timeline_ = wavecap::ArrivalTimeline(kArrivalTolerance,
                                       wavecap::Duration(stream_format_.block_align, stream_format_));
  frames_ = 0;
  bytes_ = 0;
  // Counters for ReportRun, reset for each run.
  delivered_ = dropped_ = discarded_ = cut_after_picture_ = 0;
  first_buffer_ms_ = -1;
  started_ms_ = GetTickCount();
  // Everything the producer reads is set up before this call; if it fails, the device opened above
  // is closed again.
  HRESULT hr = SourcePin::Active();
  if (FAILED(hr)) {
    input_.Close();
    return hr;
  }
  // Cleared before the device starts, so no owed tail or stopped state carries over from the last
  // run.
  tail_due_ = input_stopped_ = false;
  // Recording starts while the graph may still be paused; DeliverBuffer discards what arrives
  // before Run.
  r = input_.Start();
  if (r != MMSYSERR_NOERROR) {
    SourcePin::Inactive();
    input_.Close();
    dsb::DebugLog(L"Tavlo Wave Capture: cannot start the wave input (error %u)", r);
    return VFW_E_NO_CAPTURE_HARDWARE;
  }
  return S_OK;
}

HRESULT WaveCapturePin::Inactive() {
  // The device is closed only after the base call, so it is never closed under TakeFilledBuffers;
  // ReportRun follows only runs that opened it.
  HRESULT hr = SourcePin::Inactive();  // the producer has ended when this returns
  if (input_.IsOpen()) {
    input_.Close();
    ReportRun();
  }
  return hr;
}

void WaveCapturePin::ReportRun() {
  dsb::DebugLog(L"Tavlo Wave Capture: line %ls, device \"%ls\", %u channels, %lu Hz, %u bits: "
                L"first buffer after %ld ms, %ld buffers (%llu bytes) delivered, %ld dropped, "
                L"%ld before running, %ld cut at the picture's end",
                line_ >= 0 ? kMixerLines[line_].name : L"(none: silence)",
                WaveInName(device_).c_str(), stream_format_.channels,
                static_cast<unsigned long>(stream_format_.rate), stream_format_.bits,
                first_buffer_ms_, delivered_, static_cast<unsigned long long>(bytes_), dropped_,
                discarded_, cut_after_picture_);
}

// Switching any other line changes nothing recorded; a recorded line turned on stays muted when it
// is unplugged.
void WaveCapturePin::LineSwitched(int line, bool enabled) {
  if (line == line_) muted_ = !enabled || LineSilent(line);
}

HRESULT WaveCapturePin::Produce() {
  HANDLE events[2] = {StopEvent(), input_.Event()};
  // The 500 ms limit makes Produce return at least twice a second; a timeout still drains and
  // finds nothing to take.
  DWORD w = WaitForMultipleObjects(2, events, FALSE, 500);
  if (w == WAIT_OBJECT_0) return S_OK;  // stopping
  // The same lock Pausing takes, so the pause's tail hand-over and the producer never take buffers
  // at the same time.
  std::lock_guard<std::mutex> lock(input_lock_);
  return TakeFilledBuffers() ? S_OK : E_FAIL;
}

bool WaveCapturePin::TakeFilledBuffers() {
  // Every filled buffer is drained in order before returning, so one wake can deliver several.
  while (const WAVEHDR* buffer = input_.NextFilled()) {
    if (first_buffer_ms_ < 0) first_buffer_ms_ = static_cast<long>(GetTickCount() - started_ms_);
    // FilledBytes minus this buffer's bytes is what newer buffers hold, which lets DeliverBuffer
    // date this one earlier.
    DeliverBuffer(*buffer, input_.FilledBytes() - buffer->dwBytesRecorded);
    // Each buffer goes back to the device right after its turn, delivered or discarded, so the
    // device keeps its full set.
    MMRESULT r = input_.Requeue();
    if (r != MMSYSERR_NOERROR) {
      dsb::DebugLog(L"Tavlo Wave Capture: the wave input refused a buffer (error %u)", r);
      return false;
    }
  }
  return true;
}

void WaveCapturePin::Pausing() {
  {
    // A graph pauses every filter before it stops any, downstream first: while the writer
    // still takes samples, hand over what the device recorded up to now, the buffer it was
    // filling included, so the sound lasts as long as the picture.
    std::lock_guard<std::mutex> lock(input_lock_);
    // Only a run that delivered something is owed a tail; Stop must succeed before the last
    // buffers are taken, and input_stopped_ makes Running start the device again.
    if (tail_due_ && input_.IsOpen() && input_.Stop() == MMSYSERR_NOERROR) {
      input_stopped_ = true;
      TakeFilledBuffers();
      CompleteToPicture();
    }
    tail_due_ = false;
    // The picture source is held only from Run to the pause; after it PictureEnded answers false.
    picture_.Reset();
  }
  SourcePin::Pausing();
}

bool WaveCapturePin::PictureEnded(REFERENCE_TIME* end) {
  // Only S_OK means ended; any other answer, or no picture source, means not yet.
  return picture_ && picture_->GetStreamEnd(end) == S_OK;
}

void WaveCapturePin::CompleteToPicture() {
  // The device hands over its last fraction of a second late or not at all; a short gap to
  // where the picture ends is silence.
  constexpr REFERENCE_TIME kMostSilence = 5000000;
  REFERENCE_TIME end = 0;
  // Nothing is padded when this run delivered nothing, the picture has not ended, the sound
  // already reaches it, or the gap is over kMostSilence (half a second).
  if (sound_end_ < 0 || !PictureEnded(&end) || end <= sound_end_ || end - sound_end_ > kMostSilence)
    return;
  dsb::ComPtr<IMediaSample> sample;
  // No waiting for downstream at a pause: without a free sample there is no padding, and a gap
  // longer than one sample's room is padded only as far as it fits.
  if (FAILED(GetDeliveryBuffer(sample.Put(), nullptr, nullptr, AM_GBF_NOWAIT))) return;
  const uint64_t room = static_cast<uint64_t>(sample->GetSize()) / stream_format_.block_align *
                        stream_format_.block_align;
  const DWORD bytes = static_cast<DWORD>(
      std::min<uint64_t>(room, wavecap::BytesCovering(end - sound_end_, stream_format_)));
  BYTE* data = nullptr;
  if (bytes == 0 || FAILED(sample->GetPointer(&data))) return;
  // Silence is 0x80 for unsigned 8-bit PCM and 0 for signed 16-bit.
  std::memset(data, stream_format_.bits == 8 ? 0x80 : 0, bytes);
  sample->SetActualDataLength(static_cast<long>(bytes));
  REFERENCE_TIME start = sound_end_, stop = sound_end_ + wavecap::Duration(bytes, stream_format_);
  sample->SetTime(&start, &stop);
  // Media times count blocks over the run, carrying on from the delivered ones.
  LONGLONG frame_start = frames_, frame_stop = frames_ + bytes / stream_format_.block_align;
  sample->SetMediaTime(&frame_start, &frame_stop);
  sample->SetSyncPoint(TRUE);
  // Counters and sound_end_ advance only when the queue took the sample.
  if (Queue().Push(sample.Get())) {
    frames_ = frame_stop;
    bytes_ += bytes;
    sound_end_ = stop;
  }
}

void WaveCapturePin::Running() {
  {
    std::lock_guard<std::mutex> lock(input_lock_);
    if (input_stopped_ && input_.IsOpen()) {
      input_stopped_ = false;
      // The first buffer after the restarted device is timed afresh instead of following on from
      // audio before the pause.
      timeline_.Restart();
      if (input_.Start() != MMSYSERR_NOERROR)
        dsb::DebugLog(L"Tavlo Wave Capture: cannot start the wave input again");
    }
    picture_.Reset();
    *picture_.Put() = dsb::FindStreamEnd(owner_->Graph(), static_cast<IBaseFilter*>(owner_));
    sound_end_ = -1;
  }
  SourcePin::Running();
}

void WaveCapturePin::DeliverBuffer(const WAVEHDR& buffer, uint64_t newer_bytes) {
  REFERENCE_TIME now = 0;
  const bool running = owner_->StreamTime(&now);
  // Once not running, only a run that delivered something (tail_due_) still delivers, which is
  // Pausing's hand-over.
  if (!running && !tail_due_) {
    // Paused (or not yet running): a live source delivers nothing, and the next buffer
    // after Run is timed afresh.
    ++discarded_;
    timeline_.Restart();
    return;
  }
  DWORD bytes = buffer.dwBytesRecorded;
  // An empty buffer is skipped without touching the timeline.
  if (bytes == 0) return;
  const REFERENCE_TIME duration = wavecap::Duration(bytes, stream_format_);
  // Buffers handed over together (the thread ran late) were recorded one after the other,
  // the newest ending about now: this one began before all that follows it.
  const REFERENCE_TIME began = now - duration - wavecap::Duration(newer_bytes, stream_format_);
  dsb::ComPtr<IMediaSample> sample;
  HRESULT hr = GetDeliveryBuffer(sample.Put(), nullptr, nullptr, AM_GBF_NOWAIT);
  // A free sample too small for the recorded bytes counts as lost too.
  if (FAILED(hr) || static_cast<DWORD>(sample->GetSize()) < bytes) {
    ++dropped_;  // downstream holds every buffer: this audio is lost
    timeline_.Restart();
    return;
  }
  // Not running any more: recorded before the pause, it follows on from the last buffer.
  wavecap::ArrivalTimeline::Span span =
      running ? timeline_.Next(now, duration, began) : timeline_.Follow(duration);
  // The device runs from the pause before Run: what it recorded before stream time 0 is not
  // part of the recording (kept, it would put the sound behind the picture throughout).
  const DWORD cut = static_cast<DWORD>(
      std::min<uint64_t>(bytes, wavecap::BytesCovering(span.cut, stream_format_)));
  // Example: a cut of 50 ms at 176400 bytes/s drops 8820 bytes from the front, and the rest is
  // copied from buffer.lpData + cut.
  bytes -= cut;
  // A buffer recorded wholly before stream time 0 counts as discarded, not delivered.
  if (bytes == 0) {
    ++discarded_;
    return;
  }
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  // A muted line still runs the device and keeps the timing; only the bytes become silence.
  if (muted_)
    std::memset(data, stream_format_.bits == 8 ? 0x80 : 0, bytes);
  else
    std::memcpy(data, buffer.lpData + cut, bytes);
  REFERENCE_TIME start = span.start, stop = span.stop;
  // The picture has ended (its source paused before this one): the sound ends there too.
  REFERENCE_TIME picture_end = 0;
  // Only sound that would run past the picture's end is trimmed, to whole blocks covering the
  // rest, or dropped when it starts at or after that end.
  if (PictureEnded(&picture_end) && stop > picture_end) {
    ++cut_after_picture_;
    bytes = start >= picture_end
                ? 0
                : static_cast<DWORD>(std::min<uint64_t>(
                      bytes, wavecap::BytesCovering(picture_end - start, stream_format_)));
    if (bytes == 0) return;
    // stop follows the trimmed bytes, so it may pass picture_end by less than one block.
    stop = start + wavecap::Duration(bytes, stream_format_);
  }
  sample->SetActualDataLength(static_cast<long>(bytes));
  sample->SetTime(&start, &stop);
  LONGLONG frame_start = frames_, frame_stop = frames_ + bytes / stream_format_.block_align;
  sample->SetMediaTime(&frame_start, &frame_stop);
  sample->SetSyncPoint(TRUE);
  // The flag is the timeline's: set where it started again instead of following on.
  sample->SetDiscontinuity(span.discontinuity);
  if (Queue().Push(sample.Get())) {
    frames_ = frame_stop;
    bytes_ += bytes;
    sound_end_ = stop;
    ++delivered_;
    // Only a delivery while running makes a tail owed; buffers of the tail itself do not.
    if (running) tail_due_ = true;
  } else {
    ++dropped_;
    // This audio is lost, so the next buffer starts a new timeline rather than leaving a hole
    // inside the current one.
    timeline_.Restart();
  }
}

STDMETHODIMP WaveCapturePin::Set(REFGUID set, DWORD, LPVOID, DWORD, LPVOID, DWORD) {
  // Only the set reaches the helper; id, instance and data are not looked at.
  return dsb::CapturePinPropertySet(set);
}

STDMETHODIMP WaveCapturePin::Get(REFGUID set, DWORD id, LPVOID, DWORD, LPVOID data, DWORD size,
                                 DWORD* returned) {
  return dsb::CapturePinPropertyGet(set, id, data, size, returned);
}

STDMETHODIMP WaveCapturePin::QuerySupported(REFGUID set, DWORD id, DWORD* support) {
  return dsb::CapturePinPropertySupported(set, id, support);
}

// -------------------------------------------------------------------------------- MixerLinePin

MixerLinePin::MixerLinePin(WaveCaptureFilter* filter, int line)
    : InputPin(filter, kMixerLines[line].name), owner_(filter), line_(line) {}

HRESULT MixerLinePin::QueryExtra(REFIID iid, void** out) {
  if (iid == IID_IAMAudioInputMixer) {
    *out = static_cast<IAMAudioInputMixer*>(this);
    AddRef();
    return S_OK;
  }
  return InputPin::QueryExtra(iid, out);
}

STDMETHODIMP MixerLinePin::put_Enable(BOOL enable) {
  // The registry is written first; the capture pin hears of the switch only after a successful
  // write, so a failed write changes nothing while recording.
  HRESULT hr = SetLineEnabled(line_, enable != FALSE);
  if (FAILED(hr)) return hr;
  owner_->Capture().LineSwitched(line_, enable != FALSE);
  dsb::DebugLog(L"Tavlo Wave Capture: line %ls %ls", kMixerLines[line_].name,
                enable ? L"on" : L"off");
  return S_OK;
}

STDMETHODIMP MixerLinePin::get_Enable(BOOL* enable) {
  if (!enable) return E_POINTER;
  *enable = LineEnabled(line_) ? TRUE : FALSE;
  return S_OK;
}

// --------------------------------------------------------------------------- WaveCaptureFilter

WaveCaptureFilter::WaveCaptureFilter()
    : Filter(CLSID_TavloWaveCapture, L"Tavlo Wave Capture"),
      capture_(this),
      stereo_mix_(this, 0),
      microphone_(this, 1),
      line_in_(this, 2) {}

WaveCaptureFilter::~WaveCaptureFilter() = default;

HRESULT WaveCaptureFilter::Create(IUnknown** object) {
  auto* filter = new (std::nothrow) WaveCaptureFilter();
  if (!filter) return E_OUTOFMEMORY;
  *object = static_cast<IBaseFilter*>(filter);
  return S_OK;
}

dsb::Pin* WaveCaptureFilter::PinAt(int index) {
  switch (index) {
    case 0: return &capture_;
    case 1: return &stereo_mix_;
    case 2: return &microphone_;
    case 3: return &line_in_;
    default: return nullptr;
  }
}

HRESULT WaveCaptureFilter::QueryExtra(REFIID iid, void** out) {
  // Adds IAMFilterMiscFlags, whose flags mark the filter as a source.
  if (iid == IID_IAMFilterMiscFlags) {
    *out = static_cast<IAMFilterMiscFlags*>(this);
    AddRef();
    return S_OK;
  }
  return Filter::QueryExtra(iid, out);
}
