/*
 * Produces the tone on the producer thread. Produce waits until the graph's stream time has passed
 * the end of the next 100 ms buffer, then Deliver fills a sample with the sine and pushes it onto
 * the pin's queue, stamped from the running frame count frames_. Active resets that count at each
 * run. Pausing hands over a shorter tail buffer under the same mutex as Produce, and Produce
 * re-checks the state under that mutex, so it delivers nothing once the pause has taken over.
 */
#include "peers/mpeg/tests/tone_source.h"

#include <cmath>

#include "peers/dshow_base/com_ptr.h"
#include "peers/dshow_base/media_type.h"

namespace {
// {8E0F6B1A-3C2D-4E5F-A6B7-C8D9E0F1A2B3}: a class id of its own, never registered.
const CLSID kToneClsid = {0x8e0f6b1a, 0x3c2d, 0x4e5f, {0xa6, 0xb7, 0xc8, 0xd9, 0xe0, 0xf1, 0xa2, 0xb3}};
// 44100 / 10 = 4410 frames, which is 100 ms of sound.
constexpr int kBufferFrames = ToneSource::kRate / 10;
// The last buffer: shorter than a Layer II frame (1152), so the encoder holds it back.
constexpr int kTailFrames = 1000;
// Bytes per stereo frame of 16-bit samples: 2 channels × 2 bytes = 4, used as the block alignment.
constexpr int kBlock = ToneSource::kChannels * 2;
// Multiplying before dividing keeps the times exact in 64 bits. For example, 4410 frames give 4410
// × 10^7 / 44100 = 1,000,000 units (100 ms).
REFERENCE_TIME TimeOf(int64_t frames) { return static_cast<REFERENCE_TIME>(frames * 10000000 / ToneSource::kRate); }
}  // namespace

TonePin::TonePin(ToneSource* filter) : dsb::SourcePin(filter, L"Capture", 8), owner_(filter) {}

// Accepts only the one format GetMediaType offers, so a downstream type with another rate, channel
// count or depth is refused.
HRESULT TonePin::CheckMediaType(const AM_MEDIA_TYPE& mt) {
  if (mt.majortype != MEDIATYPE_Audio || mt.subtype != MEDIASUBTYPE_PCM ||
      mt.formattype != FORMAT_WaveFormatEx || !mt.pbFormat || mt.cbFormat < sizeof(WAVEFORMATEX))
    return VFW_E_TYPE_NOT_ACCEPTED;
  const auto* wf = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
  return wf->wFormatTag == WAVE_FORMAT_PCM && wf->nChannels == ToneSource::kChannels &&
                 wf->nSamplesPerSec == ToneSource::kRate && wf->wBitsPerSample == 16
             ? S_OK
             : VFW_E_TYPE_NOT_ACCEPTED;
}

// Offers a single type. Any index but 0 ends the enumeration.
HRESULT TonePin::GetMediaType(int index, AM_MEDIA_TYPE* mt) {
  if (index != 0) return VFW_S_NO_MORE_ITEMS;
  dsb::MediaType type;
  auto* wf = reinterpret_cast<WAVEFORMATEX*>(type.AllocFormat(FORMAT_WaveFormatEx, sizeof(WAVEFORMATEX)));
  if (!wf) return E_OUTOFMEMORY;
  wf->wFormatTag = WAVE_FORMAT_PCM;
  wf->nChannels = ToneSource::kChannels;
  wf->nSamplesPerSec = ToneSource::kRate;
  wf->wBitsPerSample = 16;
  wf->nBlockAlign = kBlock;
  wf->nAvgBytesPerSec = ToneSource::kRate * kBlock;
  type->majortype = MEDIATYPE_Audio;
  type->subtype = MEDIASUBTYPE_PCM;
  type->bFixedSizeSamples = TRUE;
  type->lSampleSize = kBlock;
  return dsb::CopyMediaType(*mt, type.Get());
}

// Fixes 8 buffers of 4410 × 4 = 17,640 bytes whatever the downstream pin asked for. Each buffer is
// exactly one full Produce buffer, and the tail fits inside it.
HRESULT TonePin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  ALLOCATOR_PROPERTIES want = *request, got;
  want.cBuffers = 8;
  want.cbBuffer = kBufferFrames * kBlock;
  if (want.cbAlign <= 0) want.cbAlign = 1;
  return allocator->SetProperties(&want, &got);
}

// A new run starts again at frame 0, so its time stamps begin at 0 and Seconds reports only this
// run.
HRESULT TonePin::Active() {
  frames_ = 0;
  return dsb::SourcePin::Active();
}

// Outside the running state, or before the graph has a stream time, it waits up to 5 ms and
// returns, leaving the next attempt to the next turn.
HRESULT TonePin::Produce() {
  REFERENCE_TIME now = 0;
  if (owner_->State() != State_Running || !owner_->StreamTime(&now)) {
    WaitForStop(5);
    return S_OK;
  }
  // Example: with frames_ = 4410, end is 8820 and due is 2,000,000. At now = 1,850,000 it waits 15
  // + 1 = 16 ms, and the +1 keeps the wait from ending just short of due.
  const int64_t end = frames_ + kBufferFrames;
  const REFERENCE_TIME due = TimeOf(end);
  if (now < due) {
    WaitForStop(static_cast<DWORD>((due - now) / 10000) + 1);
    return S_OK;
  }
  // The lock and the state check after it order this delivery against Pausing, which may have
  // handed over the tail while this thread waited.
  std::lock_guard<std::mutex> lock(producing_);
  if (owner_->State() != State_Running) return S_OK;  // paused meanwhile: the tail was handed over
  return Deliver(kBufferFrames);
}

void TonePin::Pausing() {
  {
    std::lock_guard<std::mutex> lock(producing_);
    // The tail goes out only if this run has delivered something. Its 1000 frames continue the
    // stamps right after the last full buffer.
    if (frames_ > 0) Deliver(kTailFrames);
  }
  dsb::SourcePin::Pausing();
}

HRESULT TonePin::Deliver(int count) {
  dsb::ComPtr<IMediaSample> sample;
  HRESULT hr = GetDeliveryBuffer(sample.Put(), nullptr, nullptr, 0);
  // When no buffer can be had, a pending stop turns the failure into S_OK.
  if (FAILED(hr)) return WaitForStop(0) ? S_OK : hr;
  BYTE* data = nullptr;
  if (FAILED(sample->GetPointer(&data))) return E_POINTER;
  auto* pcm = reinterpret_cast<int16_t*>(data);
  const int64_t first = frames_;
  for (int i = 0; i < count; ++i) {
    // The time comes from the absolute frame index, so the sine's phase runs on without a jump
    // from one buffer to the next.
    const double t = static_cast<double>(first + i) / ToneSource::kRate;
    const auto v = static_cast<int16_t>(12000 * std::sin(2 * 3.14159265358979 * 440 * t));
    // The samples are interleaved left then right, with the same value in both channels.
    pcm[2 * i] = v;
    pcm[2 * i + 1] = v;
  }
  sample->SetActualDataLength(count * kBlock);
  REFERENCE_TIME start = TimeOf(first), stop = TimeOf(first + count);
  sample->SetTime(&start, &stop);
  sample->SetSyncPoint(TRUE);
  // frames_ advances only when the queue takes the sample. A refused buffer is produced again with
  // the same times, and Seconds counts only queued sound.
  if (Queue().Push(sample.Get())) frames_ = first + count;
  return S_OK;
}

ToneSource::ToneSource() : dsb::Filter(kToneClsid, L"Test Tone"), pin_(this) {}
