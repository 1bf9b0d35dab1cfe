/*
 * Encodes 16-bit PCM into MPEG-1 Layer II frames as a transform filter whose bit rate comes from
 * an IModuleConfig table. During type negotiation, CheckInputType admits PCM. GetOutputType then
 * builds an MPEG1WAVEFORMAT from the input's rate and channels, and CheckTransform holds both
 * sides to the same rate and channel count. OnStreamStart resets the counters and configures
 * encoder_ with the bit rate the output type carries. ProcessSample then feeds each input buffer
 * to encoder_, which appends finished frames to frames_, and DeliverFrames cuts frames_ into one
 * output sample per frame, timed through next_time_. OnEndOfStream, and a pause after running,
 * flush the encoder's partial frame so the last samples still go out.
 */
#include "peers/mpeg/audio_encoder.h"

#include <mmreg.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "peers/dshow_base/com_ptr.h"
#include "peers/dshow_base/media_type.h"
#include "peers/dshow_base/module.h"
#include "peers/mpeg/mpeg_types.h"

const CLSID CLSID_StandInLayer2Encoder = {
    0x5c1e3b42, 0x7a0d, 0x4c55, {0x9e, 0x3b, 0x2a, 0x6f, 0x0d, 0x7c, 0x8e, 0x11}};

namespace {
const wchar_t kName[] = L"MainConcept Layer II Audio Encoder";
// kBitrate is the index used with Committed(); kParamCount sizes the table.
enum { kBitrate, kParamCount };
// Bit rate in bit/s: default 224000, settable from 32000 to 384000. These bounds are what the
// buffer sizes in DecideBufferSize allow for.
const ModuleParam kParams[kParamCount] = {
    {&kAudioParamBitrate, L"bitrate", VT_I4, 224000, 32000, 384000, false},
};

// 16-bit PCM the encoder takes.
const WAVEFORMATEX* PcmInput(const AM_MEDIA_TYPE& mt) {
  // The format must first pass LpcmCompatibleFormat (16-bit PCM, 1..8 channels, an LPCM rate), and
  // then Layer2Supported narrows it to what the encoder takes; otherwise nullptr.
  const WAVEFORMATEX* wf = LpcmCompatibleFormat(mt);
  return wf && mpeg::Layer2Supported(static_cast<int>(wf->nSamplesPerSec), wf->nChannels) ? wf : nullptr;
}
}  // namespace

AudioEncoderFilter::AudioEncoderFilter()
    : dsb::TransformFilter(CLSID_StandInLayer2Encoder, kName), ModuleConfigImpl(kName, kParams, kParamCount) {}

HRESULT AudioEncoderFilter::Create(IUnknown** object) {
  auto* filter = new (std::nothrow) AudioEncoderFilter();
  if (!filter) return E_OUTOFMEMORY;
  *object = static_cast<IBaseFilter*>(filter);
  return S_OK;
}

// IModuleConfig is answered here before the base class sees the interface id.
HRESULT AudioEncoderFilter::QueryExtra(REFIID iid, void** out) {
  if (QueryModuleConfig(iid, out)) return S_OK;
  return dsb::TransformFilter::QueryExtra(iid, out);
}

HRESULT AudioEncoderFilter::CheckInputType(const AM_MEDIA_TYPE& in) {
  // Major type and subtype are checked before the format block, so PcmInput only ever sees PCM
  // audio types.
  if (in.majortype != MEDIATYPE_Audio || in.subtype != MEDIASUBTYPE_PCM) return VFW_E_TYPE_NOT_ACCEPTED;
  return PcmInput(in) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT AudioEncoderFilter::GetOutputType(int index, AM_MEDIA_TYPE* out) {
  if (index != 0) return VFW_S_NO_MORE_ITEMS;
  const WAVEFORMATEX* in = PcmInput(Input().CurrentType());
  // No output type is offered until the input carries usable PCM.
  if (!in) return VFW_S_NO_MORE_ITEMS;
  // The committed bit rate, rounded to a Layer II rate for the channel count. For example, the
  // default 224000 gives nAvgBytesPerSec 28000 below.
  const int bit_rate = mpeg::Layer2BitRate(static_cast<int>(Committed(kBitrate)), in->nChannels);
  dsb::MediaType mt;
  auto* wf = reinterpret_cast<MPEG1WAVEFORMAT*>(mt.AllocFormat(FORMAT_WaveFormatEx, sizeof(MPEG1WAVEFORMAT)));
  if (!wf) return E_OUTOFMEMORY;
  wf->wfx.wFormatTag = WAVE_FORMAT_MPEG;
  wf->wfx.nChannels = in->nChannels;
  wf->wfx.nSamplesPerSec = in->nSamplesPerSec;
  wf->wfx.nAvgBytesPerSec = static_cast<DWORD>(bit_rate / 8);
  wf->wfx.nBlockAlign = 1;
  wf->wfx.wBitsPerSample = 0;
  // cbSize counts the MPEG1WAVEFORMAT fields that follow the WAVEFORMATEX header.
  wf->wfx.cbSize = sizeof(MPEG1WAVEFORMAT) - sizeof(WAVEFORMATEX);
  wf->fwHeadLayer = ACM_MPEG_LAYER2;
  wf->dwHeadBitrate = static_cast<DWORD>(bit_rate);
  // One channel is marked single-channel mode; two channels are plain stereo.
  wf->fwHeadMode = in->nChannels == 1 ? ACM_MPEG_SINGLECHANNEL : ACM_MPEG_STEREO;
  wf->fwHeadModeExt = 0;
  wf->wHeadEmphasis = 1;  // none
  wf->fwHeadFlags = ACM_MPEG_ID_MPEG1 | ACM_MPEG_ORIGINALHOME;
  mt->majortype = MEDIATYPE_Audio;
  mt->subtype = MEDIASUBTYPE_MPEG1AudioPayload;
  mt->bFixedSizeSamples = FALSE;
  mt->lSampleSize = 0;
  return dsb::CopyMediaType(*out, mt.Get());
}

HRESULT AudioEncoderFilter::CheckTransform(const AM_MEDIA_TYPE& in, const AM_MEDIA_TYPE& out) {
  const WAVEFORMATEX* a = PcmInput(in);
  // The output must carry a complete MPEG1WAVEFORMAT. The bit rate is not compared, so the rate a
  // connected output announced stands, and OnStreamStart reads it from there.
  if (!a || out.majortype != MEDIATYPE_Audio || out.subtype != MEDIASUBTYPE_MPEG1AudioPayload ||
      out.formattype != FORMAT_WaveFormatEx || !out.pbFormat || out.cbFormat < sizeof(MPEG1WAVEFORMAT))
    return VFW_E_TYPE_NOT_ACCEPTED;
  const auto* b = reinterpret_cast<const MPEG1WAVEFORMAT*>(out.pbFormat);
  if (b->wfx.wFormatTag != WAVE_FORMAT_MPEG || b->fwHeadLayer != ACM_MPEG_LAYER2 ||
      a->nChannels != b->wfx.nChannels || a->nSamplesPerSec != b->wfx.nSamplesPerSec)
    return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

HRESULT AudioEncoderFilter::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  ALLOCATOR_PROPERTIES want = *request, got;
  // At least 8 buffers, each sized for the largest frame. 144 * 384000 / 32000 = 1728, plus a
  // padding byte makes 1729, and the request rounds this up to 2048.
  want.cBuffers = std::max<long>(want.cBuffers, 8);
  // One frame a buffer: at most 144 * 384000 / 32000 + 1 bytes.
  want.cbBuffer = std::max<long>(want.cbBuffer, 2048);
  if (want.cbAlign <= 0) want.cbAlign = 1;
  HRESULT hr = allocator->SetProperties(&want, &got);
  if (FAILED(hr)) return hr;
  // The allocator may grant less than was asked. Below 1729 bytes, the largest frame would not fit
  // in one sample.
  return got.cbBuffer >= 1729 ? S_OK : E_FAIL;
}

HRESULT AudioEncoderFilter::OnStreamStart() {
  // Per-stream state is reset before the first sample. When the input is not usable PCM, the
  // method returns S_OK without configuring encoder_.
  bytes_ = frames_out_ = 0;
  timed_ = ran_ = false;
  next_time_ = 0;
  frames_.clear();
  const WAVEFORMATEX* in = PcmInput(Input().CurrentType());
  if (!in) return S_OK;
  // The bit rate the output type announced.
  int bit_rate = static_cast<int>(Committed(kBitrate));
  const AM_MEDIA_TYPE& out = Output().CurrentType();
  // The output format's dwHeadBitrate overrides the committed value, which may have changed since
  // the type was agreed, so the stream matches what downstream was told.
  if (out.pbFormat && out.cbFormat >= sizeof(MPEG1WAVEFORMAT))
    bit_rate = static_cast<int>(reinterpret_cast<const MPEG1WAVEFORMAT*>(out.pbFormat)->dwHeadBitrate);
  // A rate, channel and bit-rate combination that encoder_ refuses fails the stream start.
  return encoder_.Configure(static_cast<int>(in->nSamplesPerSec), in->nChannels, bit_rate) ? S_OK
                                                                                          : VFW_E_TYPE_NOT_ACCEPTED;
}

void AudioEncoderFilter::OnStreamStop() {
  dsb::DebugLog(L"%ls: %d Hz, %d channels at %d bit/s: %lld frames, %lld bytes", kName, encoder_.SampleRate(),
                encoder_.Channels(), encoder_.BitRate(), frames_out_, bytes_);
}

// Turns frames_, a run of complete frames back to back, into one output sample each, then empties
// frames_.
HRESULT AudioEncoderFilter::DeliverFrames() {
  // Each frame its own sample, so the multiplexer stamps every frame.
  const double frame_time = 1e7 * mpeg::kLayer2FrameSamples / encoder_.SampleRate();
  size_t done = 0;
  HRESULT hr = S_OK;
  while (done < frames_.size() && SUCCEEDED(hr)) {
    const uint8_t* f = &frames_[done];
    // The frame's length from its header: 144 * rate / sampling rate, plus the padding byte.
    const size_t length = static_cast<size_t>(144LL * encoder_.BitRate() / encoder_.SampleRate()) + ((f[2] >> 1) & 1);
    // Example: at 224000 bit/s and 44100 Hz, 144 * 224000 / 44100 truncates to 731, plus 1 if the
    // header's padding bit is set. n is clamped to the bytes left in frames_ so a short tail never
    // reads past the end.
    const size_t n = std::min(length, frames_.size() - done);
    dsb::ComPtr<IMediaSample> out;
    hr = Output().GetDeliveryBuffer(out.Put(), nullptr, nullptr, 0);
    if (FAILED(hr)) break;
    BYTE* dst = nullptr;
    // A buffer smaller than the frame fails the delivery with E_FAIL.
    if (FAILED(out->GetPointer(&dst)) || out->GetSize() < static_cast<long>(n)) return E_FAIL;
    std::memcpy(dst, f, n);
    out->SetActualDataLength(static_cast<long>(n));
    // Until a timed input buffer has arrived, frames go out untimed. next_time_ still advances
    // below, and a timed buffer later resets it.
    if (timed_) {
      REFERENCE_TIME a = static_cast<REFERENCE_TIME>(next_time_);
      REFERENCE_TIME b = static_cast<REFERENCE_TIME>(next_time_ + frame_time);
      out->SetTime(&a, &b);
    }
    next_time_ += frame_time;
    out->SetSyncPoint(TRUE);
    // Only the stream's first frame is flagged as a discontinuity; every frame is a sync point.
    out->SetDiscontinuity(frames_out_ == 0);
    hr = Output().Deliver(out.Get());
    // done advances even when Deliver failed; the loop condition then stops on the failed hr.
    done += n;
    bytes_ += static_cast<long long>(n);
    ++frames_out_;
  }
  frames_.clear();
  return hr;
}

HRESULT AudioEncoderFilter::ProcessSample(IMediaSample* in) {
  // Input is discarded while the output is unconnected or encoder_ reports no channels.
  if (!Output().IsConnected() || encoder_.Channels() == 0) return S_OK;
  BYTE* src = nullptr;
  if (FAILED(in->GetPointer(&src))) return E_POINTER;
  const size_t block = static_cast<size_t>(encoder_.Channels()) * 2;
  // Only whole sample frames are kept. For stereo a block is 4 bytes, so 3842 bytes make 960
  // blocks and the last 2 bytes are ignored.
  const size_t count = static_cast<size_t>(std::max<long>(0, in->GetActualDataLength())) / block;
  REFERENCE_TIME start = 0, stop = 0;
  if (SUCCEEDED(in->GetTime(&start, &stop))) {
    // Where the samples still waiting for a frame began, by this buffer's time: the capture's
    // clock decides, so the audio stays with the video however the device's rate drifts.
    const double pending = 1e7 * encoder_.Pending() / encoder_.SampleRate();
    // Example: a buffer starting at 1000000 with 480 samples pending at 48 kHz (100000 units) puts
    // next_time_ at 900000.
    next_time_ = static_cast<double>(start) - pending;
    timed_ = true;
  }
  // Samples are 16-bit little-endian, aligned as the buffer is.
  std::vector<int16_t> samples(count * encoder_.Channels());
  // Copies exactly count * channels * 2 bytes, so a partial trailing block is never read.
  std::memcpy(samples.data(), src, samples.size() * 2);
  encoder_.Encode(samples.data(), count, &frames_);
  // Paused after running: this is the capture's last audio, handed over as the graph pauses
  // to stop. The stop delivers no end of stream, so complete the last frame now; audio after
  // a resume is timed afresh.
  if (ran_ && State() == State_Paused) encoder_.Flush(&frames_);
  return DeliverFrames();
}

HRESULT AudioEncoderFilter::OnEndOfStream() {
  if (!Output().IsConnected() || encoder_.Channels() == 0) return S_OK;
  // Completes the partial frame and delivers it. Input is ignored here in the same cases as in
  // ProcessSample.
  encoder_.Flush(&frames_);
  return DeliverFrames();
}
