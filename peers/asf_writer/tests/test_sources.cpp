/*
 * Two test source filters for the ASF writer, each with one output pin that offers exactly one
 * media type and accepts only that type. The tone pin hands over 100 ms buffers of a 440 Hz stereo
 * 16-bit PCM tone at 44.1 kHz, each only after the stream clock has passed its end, as a capture
 * device would. The gappy video pin delivers grey RGB24 frames stamped at the slot numbers it was
 * given, so the missing slots leave gaps, then ends its stream. Active on each pin resets its
 * counters so every run starts again at time zero.
 */
#include "peers/asf_writer/tests/test_sources.h"

#include <mmreg.h>

#include <cmath>
#include <cstring>

namespace {

// kBlock is the bytes per sample frame: 2 channels times 2 bytes.
constexpr int kRate = 44100, kChannels = 2, kBlock = 4;
// 44,100 / 10 = 4,410 frames make 100 ms, matching kBufferTime; a buffer holds 4,410 x 4 = 17,640
// bytes.
constexpr int kFramesPerBuffer = kRate / 10;
constexpr REFERENCE_TIME kBufferTime = 1000000;  // 100 ms
// Class ids of their own, never registered.
// {5E0C8B1A-7F5D-4C3E-9A41-2B6D0F1C3A77}
const CLSID kClsidToneSource = {0x5e0c8b1a, 0x7f5d, 0x4c3e, {0x9a, 0x41, 0x2b, 0x6d, 0x0f, 0x1c, 0x3a, 0x77}};
// {5E0C8B1B-7F5D-4C3E-9A41-2B6D0F1C3A77}
const CLSID kClsidGappySource = {0x5e0c8b1b, 0x7f5d, 0x4c3e, {0x9a, 0x41, 0x2b, 0x6d, 0x0f, 0x1c, 0x3a, 0x77}};
// In 100 ns units; at 10 frames a second this gives 1,000,000, which is 100 ms per frame.
constexpr REFERENCE_TIME kFrameTime = 10000000 / GappyVideoSource::kRate;
// Three bytes per pixel with no row padding added.
constexpr long kFrameBytes = GappyVideoSource::kWidth * 3 * GappyVideoSource::kHeight;

}  // namespace

TonePin::TonePin(ToneSource* filter) : SourcePin(filter, L"Capture", 8), owner_(filter) {}

// S_FALSE, not an error, for any type other than the one GetMediaType offers.
HRESULT TonePin::CheckMediaType(const AM_MEDIA_TYPE& mt) {
  if (mt.majortype != MEDIATYPE_Audio || mt.subtype != MEDIASUBTYPE_PCM ||
      mt.formattype != FORMAT_WaveFormatEx || mt.cbFormat < sizeof(WAVEFORMATEX) || !mt.pbFormat)
    return S_FALSE;
  const auto* wave = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
  return wave->wFormatTag == WAVE_FORMAT_PCM && wave->nChannels == kChannels &&
                 wave->nSamplesPerSec == kRate && wave->wBitsPerSample == 16
             ? S_OK
             : S_FALSE;
}

HRESULT TonePin::GetMediaType(int index, AM_MEDIA_TYPE* mt) {
  if (index != 0) return VFW_S_NO_MORE_ITEMS;
  auto* wave = static_cast<WAVEFORMATEX*>(CoTaskMemAlloc(sizeof(WAVEFORMATEX)));
  if (!wave) return E_OUTOFMEMORY;
  *wave = {WAVE_FORMAT_PCM, kChannels, kRate, kRate * kBlock, kBlock, 16, 0};
  mt->majortype = MEDIATYPE_Audio;
  mt->subtype = MEDIASUBTYPE_PCM;
  mt->bFixedSizeSamples = TRUE;
  mt->lSampleSize = kBlock;
  mt->formattype = FORMAT_WaveFormatEx;
  mt->cbFormat = sizeof *wave;
  mt->pbFormat = reinterpret_cast<BYTE*>(wave);
  return S_OK;
}

// Asks for at least 4 buffers, each holding a whole 100 ms buffer, and fails if the allocator
// grants less, since Produce writes all 17,640 bytes without checking the size.
HRESULT TonePin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  ALLOCATOR_PROPERTIES wanted = *request, actual;
  if (wanted.cBuffers < 4) wanted.cBuffers = 4;
  if (wanted.cbBuffer < kFramesPerBuffer * kBlock) wanted.cbBuffer = kFramesPerBuffer * kBlock;
  if (wanted.cbAlign <= 0) wanted.cbAlign = 1;
  HRESULT hr = allocator->SetProperties(&wanted, &actual);
  if (FAILED(hr)) return hr;
  return actual.cbBuffer >= kFramesPerBuffer * kBlock ? S_OK : E_FAIL;
}

// Makes the first buffer of each run start at time 0 and restarts the tone at phase zero.
HRESULT TonePin::Active() {
  buffers_ = 0;
  phase_ = 0;
  return SourcePin::Active();
}

// Makes at most one buffer per call; while the filter is not running, or has no stream time, it
// waits in 5 ms steps and returns S_OK.
HRESULT TonePin::Produce() {
  REFERENCE_TIME now = 0;
  if (owner_->State() != State_Running || !owner_->StreamTime(&now)) {
    WaitForStop(5);
    return S_OK;
  }
  const REFERENCE_TIME start = buffers_ * kBufferTime, stop = start + kBufferTime;
  // Example: buffer 3 spans 3,000,000 to 4,000,000; at now = 3,850,000 it waits 150,000 / 10,000 +
  // 1 = 16 ms, then checks again.
  if (now < stop) {  // a capture device hands over a buffer once it is full
    WaitForStop(static_cast<DWORD>((stop - now) / 10000 + 1));
    return S_OK;
  }
  IMediaSample* sample = nullptr;
  HRESULT hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
  // VFW_E_NOT_COMMITTED is taken as no buffer to fill for now, not as a failure.
  if (FAILED(hr)) return hr == VFW_E_NOT_COMMITTED ? S_OK : hr;
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  auto* pcm = reinterpret_cast<int16_t*>(data);
  for (int i = 0; i < kFramesPerBuffer; ++i, ++phase_) {
    // phase_ keeps counting across buffers, so the sine runs on without a break; the amplitude is
    // 8,000 out of 32,767.
    const auto v = static_cast<int16_t>(8000 * std::sin(2 * 3.14159265358979 * 440 * phase_ / kRate));
    pcm[2 * i] = pcm[2 * i + 1] = v;
  }
  sample->SetActualDataLength(kFramesPerBuffer * kBlock);
  REFERENCE_TIME s = start, e = stop;
  sample->SetTime(&s, &e);
  // Only the first buffer of a run is marked as a discontinuity.
  sample->SetDiscontinuity(buffers_ == 0);
  ++buffers_;
  Queue().PushWait(sample);
  sample->Release();
  return S_OK;
}

ToneSource::ToneSource() : Filter(kClsidToneSource, L"Tone Source"), pin_(this) {}

GappyVideoPin::GappyVideoPin(GappyVideoSource* filter, const std::vector<int>& slots)
    : SourcePin(filter, L"Capture", 4), slots_(slots) {}

HRESULT GappyVideoPin::CheckMediaType(const AM_MEDIA_TYPE& mt) {
  if (mt.majortype != MEDIATYPE_Video || mt.subtype != MEDIASUBTYPE_RGB24 ||
      mt.formattype != FORMAT_VideoInfo || mt.cbFormat < sizeof(VIDEOINFOHEADER) || !mt.pbFormat)
    return S_FALSE;
  const auto& bmi = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat)->bmiHeader;
  return bmi.biWidth == GappyVideoSource::kWidth && bmi.biHeight == GappyVideoSource::kHeight &&
                 bmi.biBitCount == 24 && bmi.biCompression == BI_RGB
             ? S_OK
             : S_FALSE;
}

HRESULT GappyVideoPin::GetMediaType(int index, AM_MEDIA_TYPE* mt) {
  if (index != 0) return VFW_S_NO_MORE_ITEMS;
  auto* info = static_cast<VIDEOINFOHEADER*>(CoTaskMemAlloc(sizeof(VIDEOINFOHEADER)));
  if (!info) return E_OUTOFMEMORY;
  std::memset(info, 0, sizeof *info);
  info->AvgTimePerFrame = kFrameTime;
  info->bmiHeader = {sizeof(BITMAPINFOHEADER), GappyVideoSource::kWidth, GappyVideoSource::kHeight,
                     1, 24, BI_RGB, kFrameBytes, 0, 0, 0, 0};
  mt->majortype = MEDIATYPE_Video;
  mt->subtype = MEDIASUBTYPE_RGB24;
  mt->bFixedSizeSamples = TRUE;
  mt->lSampleSize = kFrameBytes;
  mt->formattype = FORMAT_VideoInfo;
  mt->cbFormat = sizeof *info;
  mt->pbFormat = reinterpret_cast<BYTE*>(info);
  return S_OK;
}

HRESULT GappyVideoPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  ALLOCATOR_PROPERTIES wanted = *request, actual;
  if (wanted.cBuffers < 2) wanted.cBuffers = 2;
  if (wanted.cbBuffer < kFrameBytes) wanted.cbBuffer = kFrameBytes;
  if (wanted.cbAlign <= 0) wanted.cbAlign = 1;
  HRESULT hr = allocator->SetProperties(&wanted, &actual);
  return FAILED(hr) ? hr : actual.cbBuffer >= kFrameBytes ? S_OK : E_FAIL;
}

// Each run replays the slot list from its first entry.
HRESULT GappyVideoPin::Active() {
  next_ = 0;
  return SourcePin::Active();
}

// Sends one frame per call, in slot order; after the last slot it queues end of stream and returns
// S_FALSE.
HRESULT GappyVideoPin::Produce() {
  if (Owner()->State() != State_Running) {
    WaitForStop(5);
    return S_OK;
  }
  if (next_ == slots_.size()) {
    Queue().PushEndOfStream();
    return S_FALSE;
  }
  IMediaSample* sample = nullptr;
  HRESULT hr = GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
  if (FAILED(hr)) return hr == VFW_E_NOT_COMMITTED ? S_OK : hr;
  BYTE* data = nullptr;
  sample->GetPointer(&data);
  // Every frame is the same grey, so what a frame holds does not matter, only its time stamp.
  std::memset(data, 0x80, kFrameBytes);
  sample->SetActualDataLength(kFrameBytes);
  // Example: the slots 3 then 6 stamp frames at 3 and 6 frame times, leaving slots 4 and 5 with no
  // frame.
  REFERENCE_TIME start = slots_[next_] * kFrameTime, stop = start + kFrameTime;
  sample->SetTime(&start, &stop);
  ++next_;
  Queue().PushWait(sample);
  sample->Release();
  return S_OK;
}

GappyVideoSource::GappyVideoSource(const std::vector<int>& slots)
    : Filter(kClsidGappySource, L"Gappy Video Source"), pin_(this, slots) {}
