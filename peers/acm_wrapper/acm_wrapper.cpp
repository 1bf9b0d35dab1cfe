/*
 * A pass-through audio transform filter that accepts only uncompressed PCM and sends it on
 * unchanged. Pcm() is the single format test behind CheckInputType, CheckTransform,
 * DecideBufferSize and ProcessSample, and GetOutputType offers the input's own type as the one
 * output type. ProcessSample copies each input sample into as many output buffers as it needs, cut
 * on block boundaries, and shares the input's time span among them by bytes. The sample and byte
 * counters it adds to are logged and zeroed by OnStreamStop.
 */
#include "peers/acm_wrapper/acm_wrapper.h"

#include <mmreg.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "peers/dshow_base/com_ptr.h"
#include "peers/dshow_base/media_type.h"
#include "peers/dshow_base/module.h"

namespace {

// Returns the wave format only for audio with a WAVEFORMATEX block of at least PCMWAVEFORMAT size,
// tag PCM, nonzero channels, rate and block align, and a block align that matches channels times
// whole bytes per sample (stereo 16-bit must be 4); otherwise null.
const WAVEFORMATEX* Pcm(const AM_MEDIA_TYPE& mt) {
  if (mt.majortype != MEDIATYPE_Audio || mt.formattype != FORMAT_WaveFormatEx || !mt.pbFormat ||
      mt.cbFormat < sizeof(PCMWAVEFORMAT))
    return nullptr;
  const auto* wave = reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
  if (wave->wFormatTag != WAVE_FORMAT_PCM || !wave->nChannels || !wave->nSamplesPerSec ||
      !wave->nBlockAlign || wave->nBlockAlign != wave->nChannels * ((wave->wBitsPerSample + 7) / 8))
    return nullptr;
  return wave;
}

}  // namespace

AcmWrapperFilter::AcmWrapperFilter()
    : TransformFilter(CLSID_ACMWrapper, L"ACM Wrapper", L"Input", L"Output") {}

HRESULT AcmWrapperFilter::Create(IUnknown** object) {
  auto* filter = new (std::nothrow) AcmWrapperFilter();
  if (!filter) return E_OUTOFMEMORY;
  *object = static_cast<IBaseFilter*>(filter);
  return S_OK;
}

HRESULT AcmWrapperFilter::CheckInputType(const AM_MEDIA_TYPE& in) {
  return Pcm(in) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

// Input and output must both be PCM with equal channels, rate, bit depth and block align;
// nAvgBytesPerSec is not compared.
HRESULT AcmWrapperFilter::CheckTransform(const AM_MEDIA_TYPE& in, const AM_MEDIA_TYPE& out) {
  const WAVEFORMATEX* a = Pcm(in);
  const WAVEFORMATEX* b = Pcm(out);
  if (!a || !b) return VFW_E_TYPE_NOT_ACCEPTED;
  return a->nChannels == b->nChannels && a->nSamplesPerSec == b->nSamplesPerSec &&
                 a->wBitsPerSample == b->wBitsPerSample && a->nBlockAlign == b->nBlockAlign
             ? S_OK
             : VFW_E_TYPE_NOT_ACCEPTED;
}

// Nothing can be offered until the input is connected, since the single output type is a copy of
// the input's current type.
HRESULT AcmWrapperFilter::GetOutputType(int index, AM_MEDIA_TYPE* out) {
  if (!Input().IsConnected()) return VFW_E_NOT_CONNECTED;
  if (index != 0) return VFW_S_NO_MORE_ITEMS;
  return dsb::CopyMediaType(*out, Input().CurrentType());
}

// Asks for at least 4 buffers of at least half a second each, or one block if that is larger:
// 44100 Hz stereo 16-bit gives 176400 / 2 = 88200 bytes. Fails if the allocator grants less than
// one block, because ProcessSample only fills whole blocks.
HRESULT AcmWrapperFilter::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  const WAVEFORMATEX* wave = Pcm(Input().CurrentType());
  if (!wave) return VFW_E_NOT_CONNECTED;
  ALLOCATOR_PROPERTIES wanted = *request, actual;
  // Half a second a buffer; larger input samples go out in several.
  const long half = static_cast<long>(std::max<DWORD>(wave->nAvgBytesPerSec / 2, wave->nBlockAlign));
  if (wanted.cBuffers < 4) wanted.cBuffers = 4;
  if (wanted.cbBuffer < half) wanted.cbBuffer = half;
  // A zero or negative alignment is raised to 1, since an allocator needs a positive alignment.
  if (wanted.cbAlign <= 0) wanted.cbAlign = 1;
  HRESULT hr = allocator->SetProperties(&wanted, &actual);
  if (FAILED(hr)) return hr;
  return actual.cbBuffer >= wave->nBlockAlign ? S_OK : E_FAIL;
}

// Not used: ProcessSample copies the data itself.
HRESULT AcmWrapperFilter::Transform(IMediaSample*, IMediaSample*) { return E_UNEXPECTED; }

HRESULT AcmWrapperFilter::ProcessSample(IMediaSample* in) {
  // With nothing downstream the sample is dropped but S_OK is returned, so upstream keeps
  // streaming.
  if (!Output().IsConnected()) return S_OK;
  const WAVEFORMATEX* wave = Pcm(Input().CurrentType());
  if (!wave) return VFW_E_NOT_CONNECTED;
  BYTE* data = nullptr;
  HRESULT hr = in->GetPointer(&data);
  if (FAILED(hr)) return hr;
  const long length = in->GetActualDataLength();
  REFERENCE_TIME start = 0, stop = 0;
  const HRESULT times = in->GetTime(&start, &stop);
  const bool timed = SUCCEEDED(times);
  // The input length clamped at zero; it is only used as a divisor inside the loop, which runs
  // only when length is positive.
  const long long total = length > 0 ? length : 0;
  long done = 0;
  bool first = true;
  while (done < length) {
    dsb::ComPtr<IMediaSample> out;
    hr = Output().GetDeliveryBuffer(out.Put(), nullptr, nullptr, 0);
    if (FAILED(hr)) return hr;
    BYTE* dst = nullptr;
    hr = out->GetPointer(&dst);
    if (FAILED(hr)) return hr;
    long room = out->GetSize();
    // Rounds the buffer down to whole blocks so each piece ends on a frame boundary; only the last
    // piece can be shorter than the buffer.
    room -= room % wave->nBlockAlign;
    if (room <= 0) return E_FAIL;
    const long chunk = std::min(room, length - done);
    std::memcpy(dst, data + done, static_cast<size_t>(chunk));
    out->SetActualDataLength(chunk);
    if (timed) {
      // Share the input's time span out by bytes; without a stop time, by the byte rate.
      const REFERENCE_TIME span = times == VFW_S_NO_STOP_TIME || stop <= start
                                      ? total * 10000000LL / wave->nAvgBytesPerSec
                                      : stop - start;
      REFERENCE_TIME s = start + span * done / total;
      REFERENCE_TIME e = start + span * (done + chunk) / total;
      out->SetTime(&s, &e);
    }
    out->SetSyncPoint(TRUE);
    // Only the first piece of a discontinuous input is marked as a discontinuity; every piece is a
    // sync point and inherits preroll.
    out->SetDiscontinuity(first && in->IsDiscontinuity() == S_OK);
    out->SetPreroll(in->IsPreroll() == S_OK);
    first = false;
    done += chunk;
    hr = Output().Deliver(out.Get());
    // Any result other than S_OK, S_FALSE included, stops the remaining pieces and is returned
    // upstream.
    if (hr != S_OK) return hr;
  }
  // The counters grow only after every piece of the sample was delivered.
  ++samples_;
  bytes_ += total;
  return S_OK;
}

void AcmWrapperFilter::OnStreamStop() {
  dsb::DebugLog(L"ACM Wrapper: %ld samples, %lld bytes passed through", samples_.load(),
                bytes_.load());
  samples_ = 0;
  bytes_ = 0;
}
