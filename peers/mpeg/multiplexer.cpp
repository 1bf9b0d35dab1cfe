/*
 * Multiplexes one video and one audio input into an MPEG-2 program stream, or into an MPEG-1
 * system stream when the video is MPEG-1, using two MuxInputPins and one MuxOutputPin.
 * MuxFilter::Receive takes each input sample and, under mux_lock_, hands it to packer_, collects
 * the finished packs in packs_ and delivers them at once through Deliver. OnStreamStart must run
 * before samples arrive, because it resets packer_ with the connected inputs and the audio format.
 * End of stream goes downstream once, after every connected input has ended.
 */
#include "peers/mpeg/multiplexer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "peers/dshow_base/com_ptr.h"
#include "peers/dshow_base/media_type.h"
#include "peers/dshow_base/module.h"
#include "peers/mpeg/mpeg_types.h"

const CLSID CLSID_StandInMpegMux = {
    0x5c1e3b43, 0x7a0d, 0x4c55, {0x9e, 0x3b, 0x2a, 0x6f, 0x0d, 0x7c, 0x8e, 0x11}};

namespace {
const wchar_t kName[] = L"MainConcept MPEG Multiplexer-Plus";
// output_type is an integer setting from 0 to 1; in this file it is read only for the stop log.
const ModuleParam kParams[] = {
    {&kMuxParamOutputType, L"output_type", VT_UI4, 0, 0, 1, false},
};
// Output buffer size requested; DecideBufferSize accepts much less.
constexpr long kOutputBuffer = 512 * 1024;
}  // namespace

// ------------------------------------------------------------------------------- input pins

MuxInputPin::MuxInputPin(MuxFilter* filter, const wchar_t* name, bool video)
    : dsb::InputPin(filter, name), owner_(filter), video_(video) {}

HRESULT MuxInputPin::CheckMediaType(const AM_MEDIA_TYPE& mt) {
  // Video takes MPEG-2 video or MPEG-1 payload. Audio takes Layer II with a format block, or DVD
  // LPCM.
  if (video_)
    return mt.majortype == MEDIATYPE_Video &&
                   (mt.subtype == kSubtypeMpeg2Video || mt.subtype == MEDIASUBTYPE_MPEG1Payload)
               ? S_OK
               : VFW_E_TYPE_NOT_ACCEPTED;
  if (mt.majortype != MEDIATYPE_Audio) return VFW_E_TYPE_NOT_ACCEPTED;
  if (mt.subtype == MEDIASUBTYPE_MPEG1AudioPayload && mt.formattype == FORMAT_WaveFormatEx &&
      mt.pbFormat && mt.cbFormat >= sizeof(WAVEFORMATEX))
    return S_OK;
  // LPCM only in a program stream: not beside MPEG-1 video.
  const bool mpeg1_video = owner_->VideoIsMpeg1();
  return mt.subtype == kSubtypeDvdLpcm && LpcmCompatibleFormat(mt) && !mpeg1_video ? S_OK
                                                                                  : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT MuxInputPin::Active() {
  // Clears the end-of-stream mark when streaming starts, so a new run waits for fresh ends.
  eos_ = false;
  return dsb::InputPin::Active();
}

HRESULT MuxInputPin::OnReceive(IMediaSample* sample) { return owner_->Receive(this, sample); }

HRESULT MuxInputPin::OnEndOfStream() {
  // Marks this pin as ended before asking the filter, which checks the marks of both connected
  // inputs.
  eos_ = true;
  return owner_->EndOfStream();
}

// ------------------------------------------------------------------------------- output pin

MuxOutputPin::MuxOutputPin(MuxFilter* filter) : dsb::OutputPin(filter, L"Out") {}

HRESULT MuxOutputPin::CheckMediaType(const AM_MEDIA_TYPE& mt) {
  // Follows the video input's current type. Before video connects, the program stream subtype is
  // expected.
  const GUID& wanted = static_cast<MuxFilter*>(Owner())->VideoIsMpeg1() ? MEDIASUBTYPE_MPEG1System
                                                                         : kSubtypeMpeg2Program;
  return mt.majortype == MEDIATYPE_Stream && mt.subtype == wanted ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT MuxOutputPin::GetMediaType(int index, AM_MEDIA_TYPE* mt) {
  if (index != 0) return VFW_S_NO_MORE_ITEMS;
  dsb::MediaType type;
  type->majortype = MEDIATYPE_Stream;
  type->subtype = static_cast<MuxFilter*>(Owner())->VideoIsMpeg1() ? MEDIASUBTYPE_MPEG1System
                                                                    : kSubtypeMpeg2Program;
  type->formattype = FORMAT_None;
  type->bFixedSizeSamples = FALSE;
  type->lSampleSize = 1;
  return dsb::CopyMediaType(*mt, type.Get());
}

HRESULT MuxOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  ALLOCATOR_PROPERTIES want = *request, got;
  want.cBuffers = std::max<long>(want.cBuffers, 3);
  want.cbBuffer = std::max<long>(want.cbBuffer, kOutputBuffer);
  if (want.cbAlign <= 0) want.cbAlign = 1;
  HRESULT hr = allocator->SetProperties(&want, &got);
  if (FAILED(hr)) return hr;
  // The allocator may grant less than 512 KiB, and 4096 is the least accepted. Deliver spreads
  // packs_ over as many buffers as it needs.
  return got.cbBuffer >= 4096 ? S_OK : E_FAIL;
}

// ----------------------------------------------------------------------------------- filter

MuxFilter::MuxFilter()
    : dsb::Filter(CLSID_StandInMpegMux, kName),
      ModuleConfigImpl(kName, kParams, 1),
      video_(this, L"Input0", true),
      audio_(this, L"Input1", false),
      out_(this) {}

HRESULT MuxFilter::Create(IUnknown** object) {
  auto* filter = new (std::nothrow) MuxFilter();
  if (!filter) return E_OUTOFMEMORY;
  *object = static_cast<IBaseFilter*>(filter);
  return S_OK;
}

dsb::Pin* MuxFilter::PinAt(int index) {
  switch (index) {
    case 0: return &video_;
    case 1: return &audio_;
    case 2: return &out_;
    default: return nullptr;
  }
}

HRESULT MuxFilter::QueryExtra(REFIID iid, void** out) {
  if (QueryModuleConfig(iid, out)) return S_OK;
  return dsb::Filter::QueryExtra(iid, out);
}

HRESULT MuxFilter::OnStreamStart() {
  // Holding mux_lock_ keeps Receive from using packer_ while it is reset.
  std::lock_guard<std::mutex> lock(mux_lock_);
  mpeg::AudioFormat format;
  bool audio = false;
  if (audio_.IsConnected()) {
    const AM_MEDIA_TYPE& mt = audio_.CurrentType();
    const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
    // Without a usable format block, packer_ is told there is no audio input.
    if (wf && mt.cbFormat >= sizeof(WAVEFORMATEX)) {
      format.sample_rate = static_cast<int>(wf->nSamplesPerSec);
      format.channels = wf->nChannels;
      // This flag separates Layer II from LPCM, the only other subtype the audio pin admits.
      format.mpeg = mt.subtype == MEDIASUBTYPE_MPEG1AudioPayload;
      audio = true;
    }
  }
  packer_.Reset(video_.IsConnected(), audio ? &format : nullptr, VideoIsMpeg1());
  packs_.clear();
  eos_sent_ = false;
  content_end_ = 0;
  video_units_ = audio_units_ = bytes_ = 0;
  return S_OK;
}

bool MuxFilter::VideoIsMpeg1() {
  return video_.IsConnected() && video_.CurrentType().subtype == MEDIASUBTYPE_MPEG1Payload;
}

void MuxFilter::OnStreamStop() {
  dsb::DebugLog(L"%ls: output type %.0f: %lld pictures, %lld audio buffers, %lld bytes", kName,
                Committed(0), video_units_, audio_units_, bytes_);
}

HRESULT MuxFilter::Receive(MuxInputPin* pin, IMediaSample* sample) {
  BYTE* data = nullptr;
  if (FAILED(sample->GetPointer(&data))) return E_POINTER;
  const long size = sample->GetActualDataLength();
  // Empty samples produce nothing and leave content_end_ unchanged.
  if (size <= 0) return S_OK;
  REFERENCE_TIME start = 0, stop = 0;
  const HRESULT timed = sample->GetTime(&start, &stop);

  std::lock_guard<std::mutex> lock(mux_lock_);
  if (FAILED(timed)) start = stop = content_end_;  // untimed: right after what came before
  // A sample with only a start time is treated as zero length.
  if (timed == VFW_S_NO_STOP_TIME) stop = start;
  // packs_ holds only this sample's output, because the previous batch was delivered before
  // Receive returned.
  packs_.clear();
  if (pin->Video()) {
    packer_.AddVideo(data, static_cast<size_t>(size), start, &packs_);
    ++video_units_;
  } else {
    packer_.AddAudio(data, static_cast<size_t>(size), start, &packs_);
    ++audio_units_;
  }
  // content_end_ never moves back. Video ending at 400000 followed by audio ending at 300000 keeps
  // it at 400000.
  content_end_ = std::max(content_end_, stop);
  // Delivery happens with mux_lock_ still held, so samples from the two inputs are packed and sent
  // one at a time, in arrival order.
  return Deliver(content_end_);
}

HRESULT MuxFilter::Deliver(REFERENCE_TIME content_end) {
  if (!out_.IsConnected()) return S_OK;
  size_t done = 0;
  while (done < packs_.size()) {
    dsb::ComPtr<IMediaSample> sample;
    HRESULT hr = out_.GetDeliveryBuffer(sample.Put(), nullptr, nullptr, 0);
    if (FAILED(hr)) return hr;
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data))) return E_POINTER;
    // Pack data larger than a buffer is split: 600000 bytes in packs_ with 524288-byte buffers go
    // out as two samples.
    const size_t n = std::min(static_cast<size_t>(sample->GetSize()), packs_.size() - done);
    std::memcpy(data, packs_.data() + done, n);
    sample->SetActualDataLength(static_cast<long>(n));
    // From the clock of the first pack in the buffer (100-ns units) to the content's end.
    uint64_t scr27 = 0;
    REFERENCE_TIME start = content_end;
    // The SCR counts a 27 MHz clock, and * 10 / 27 converts it to 100-ns units: 2700000 ticks
    // become 1000000 (0.1 s). Only the first buffer is read for it; later buffers start at
    // content_end.
    if (done == 0 && mpeg::ReadPackScr(data, n, &scr27)) start = static_cast<REFERENCE_TIME>(scr27 * 10 / 27);
    // Clamped so that the start never exceeds the stop time.
    start = std::min(start, content_end);
    sample->SetTime(&start, &content_end);
    sample->SetSyncPoint(done == 0);
    hr = out_.Deliver(sample.Get());
    // Any result other than S_OK, including S_FALSE, stops delivery and is returned to the input
    // pin.
    if (hr != S_OK) return hr;
    done += n;
    bytes_ += static_cast<long long>(n);
  }
  return S_OK;
}

HRESULT MuxFilter::EndOfStream() {
  std::lock_guard<std::mutex> lock(mux_lock_);
  // Once end of stream has been sent, later calls do nothing.
  if (eos_sent_) return S_OK;
  // The stream ends when every connected input has ended.
  if ((video_.IsConnected() && !video_.AtEndOfStream()) || (audio_.IsConnected() && !audio_.AtEndOfStream()))
    return S_OK;
  eos_sent_ = true;
  return out_.IsConnected() ? out_.DeliverEndOfStream() : S_OK;
}
