#include "peers/mpeg/audio_encoder.h"

#include <algorithm>
#include <new>

#include "peers/dshow_base/com_ptr.h"
#include "peers/dshow_base/media_type.h"
#include "peers/dshow_base/module.h"
#include "peers/mpeg/mpeg_types.h"
#include "peers/mpeg/program_stream.h"

const CLSID CLSID_StandInLayer2Encoder = {
    0x5c1e3b42, 0x7a0d, 0x4c55, {0x9e, 0x3b, 0x2a, 0x6f, 0x0d, 0x7c, 0x8e, 0x11}};

namespace {
const wchar_t kName[] = L"MainConcept Layer II Audio Encoder";
}

AudioEncoderFilter::AudioEncoderFilter() : dsb::TransformFilter(CLSID_StandInLayer2Encoder, kName) {}

HRESULT AudioEncoderFilter::Create(IUnknown** object) {
  auto* filter = new (std::nothrow) AudioEncoderFilter();
  if (!filter) return E_OUTOFMEMORY;
  *object = static_cast<IBaseFilter*>(filter);
  return S_OK;
}

HRESULT AudioEncoderFilter::CheckInputType(const AM_MEDIA_TYPE& in) {
  if (in.majortype != MEDIATYPE_Audio || in.subtype != MEDIASUBTYPE_PCM) return VFW_E_TYPE_NOT_ACCEPTED;
  return LpcmCompatibleFormat(in) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT AudioEncoderFilter::GetOutputType(int index, AM_MEDIA_TYPE* out) {
  if (index != 0) return VFW_S_NO_MORE_ITEMS;
  const WAVEFORMATEX* in = LpcmCompatibleFormat(Input().CurrentType());
  if (!in) return VFW_S_NO_MORE_ITEMS;
  dsb::MediaType mt;
  auto* wf = reinterpret_cast<WAVEFORMATEX*>(mt.AllocFormat(FORMAT_WaveFormatEx, sizeof(WAVEFORMATEX)));
  if (!wf) return E_OUTOFMEMORY;
  wf->wFormatTag = WAVE_FORMAT_PCM;
  wf->nChannels = in->nChannels;
  wf->nSamplesPerSec = in->nSamplesPerSec;
  wf->wBitsPerSample = 16;
  wf->nBlockAlign = static_cast<WORD>(in->nChannels * 2);
  wf->nAvgBytesPerSec = wf->nSamplesPerSec * wf->nBlockAlign;
  wf->cbSize = 0;
  mt->majortype = MEDIATYPE_Audio;
  mt->subtype = kSubtypeDvdLpcm;
  mt->bFixedSizeSamples = TRUE;
  mt->lSampleSize = wf->nBlockAlign;
  return dsb::CopyMediaType(*out, mt.Get());
}

HRESULT AudioEncoderFilter::CheckTransform(const AM_MEDIA_TYPE& in, const AM_MEDIA_TYPE& out) {
  const WAVEFORMATEX* a = LpcmCompatibleFormat(in);
  const WAVEFORMATEX* b = LpcmCompatibleFormat(out);
  if (!a || !b || out.majortype != MEDIATYPE_Audio || out.subtype != kSubtypeDvdLpcm ||
      a->nChannels != b->nChannels || a->nSamplesPerSec != b->nSamplesPerSec)
    return VFW_E_TYPE_NOT_ACCEPTED;
  return S_OK;
}

HRESULT AudioEncoderFilter::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  const WAVEFORMATEX* in = LpcmCompatibleFormat(Input().CurrentType());
  if (!in) return VFW_E_TYPE_NOT_ACCEPTED;
  ALLOCATOR_PROPERTIES want = *request, got;
  want.cBuffers = std::max<long>(want.cBuffers, 4);
  // A quarter of a second a buffer; larger input buffers are split.
  const long quarter = static_cast<long>(in->nAvgBytesPerSec / 4 / in->nBlockAlign * in->nBlockAlign);
  want.cbBuffer = std::max<long>(want.cbBuffer, quarter);
  want.cbBuffer -= want.cbBuffer % in->nBlockAlign;
  if (want.cbAlign <= 0) want.cbAlign = 1;
  HRESULT hr = allocator->SetProperties(&want, &got);
  if (FAILED(hr)) return hr;
  return got.cbBuffer >= in->nBlockAlign ? S_OK : E_FAIL;
}

HRESULT AudioEncoderFilter::OnStreamStart() {
  bytes_ = 0;
  return S_OK;
}

void AudioEncoderFilter::OnStreamStop() {
  const WAVEFORMATEX* in = LpcmCompatibleFormat(Input().CurrentType());
  if (in)
    dsb::DebugLog(L"%ls: %lu Hz, %u channels: %lld bytes (%.2f s)", kName, in->nSamplesPerSec,
                  in->nChannels, bytes_, static_cast<double>(bytes_) / in->nAvgBytesPerSec);
}

HRESULT AudioEncoderFilter::ProcessSample(IMediaSample* in) {
  if (!Output().IsConnected()) return S_OK;
  const WAVEFORMATEX* wf = LpcmCompatibleFormat(Input().CurrentType());
  if (!wf) return VFW_E_NOT_CONNECTED;
  BYTE* src = nullptr;
  if (FAILED(in->GetPointer(&src))) return E_POINTER;
  long size = in->GetActualDataLength();
  size -= size % wf->nBlockAlign;
  REFERENCE_TIME start = 0, stop = 0;
  const bool timed = SUCCEEDED(in->GetTime(&start, &stop));
  long done = 0;
  HRESULT hr = S_OK;
  while (done < size && SUCCEEDED(hr)) {
    dsb::ComPtr<IMediaSample> out;
    hr = Output().GetDeliveryBuffer(out.Put(), nullptr, nullptr, 0);
    if (FAILED(hr)) break;
    BYTE* dst = nullptr;
    if (FAILED(out->GetPointer(&dst))) return E_POINTER;
    long n = std::min<long>(out->GetSize(), size - done);
    n -= n % wf->nBlockAlign;
    if (n <= 0) return E_FAIL;
    mpeg::SwapBytes16(src + done, dst, static_cast<size_t>(n));
    out->SetActualDataLength(n);
    if (timed) {
      REFERENCE_TIME a = start + static_cast<REFERENCE_TIME>(static_cast<double>(done) * 1e7 / wf->nAvgBytesPerSec);
      REFERENCE_TIME b = start + static_cast<REFERENCE_TIME>(static_cast<double>(done + n) * 1e7 / wf->nAvgBytesPerSec);
      out->SetTime(&a, &b);
    }
    out->SetSyncPoint(TRUE);
    out->SetDiscontinuity(done == 0 && in->IsDiscontinuity() == S_OK);
    hr = Output().Deliver(out.Get());
    done += n;
    bytes_ += n;
  }
  return hr;
}
