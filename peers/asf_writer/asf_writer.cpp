/*
 * The ASF writer filter and its input pins. ConfigureFilterUsingProfile turns each stream of a
 * profile into one input pin, and that pin offers I420, RGB or PCM of the profile's layout. When
 * streaming starts, OnStreamStart has every connected pin Describe its stream, which opens that
 * pin's video or audio encoder, and then opens the shared AsfFile with the resulting specs in pin
 * order. Each pin's streaming thread encodes its samples in OnReceive and adds them to that file,
 * and the first write failure raises EC_ERRORABORT. At stop the pins flush their encoders before
 * the file closes, and EC_COMPLETE follows once every connected pin has ended while running.
 */
#include "peers/asf_writer/asf_writer.h"

#include <mmreg.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "peers/asf_writer/video_frame.h"
#include "peers/dshow_base/file_sink.h"
#include "peers/dshow_base/i420_video.h"
#include "peers/dshow_base/module.h"

namespace {

// REFERENCE_TIME counts 100-ns units, so this is ten million per second.
constexpr REFERENCE_TIME kSecond = 10000000;
// Larger frames than this are refused: common ASF readers limit a media object to 16 MB.
constexpr size_t kMaxFrameBytes = 16000000;
// Gaps between video frames of up to five seconds are filled with repeated pictures; longer ones
// are left open.
constexpr REFERENCE_TIME kMaxRepeat = 5 * kSecond;

// Returns 0 for any subtype other than RGB24 or RGB32, and CheckMediaType treats 0 as a refusal.
int RgbBits(const AM_MEDIA_TYPE& mt) {
  if (mt.subtype == MEDIASUBTYPE_RGB24) return 24;
  if (mt.subtype == MEDIASUBTYPE_RGB32) return 32;
  return 0;
}

// Null unless the type carries a VIDEOINFOHEADER that is long enough; callers treat null as not
// connected or refused.
const VIDEOINFOHEADER* VideoInfo(const AM_MEDIA_TYPE& mt) {
  if (mt.formattype != FORMAT_VideoInfo || mt.cbFormat < sizeof(VIDEOINFOHEADER) || !mt.pbFormat)
    return nullptr;
  return reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
}

// The PCM part of a wave format (PCMWAVEFORMAT is all a PCM type needs to carry).
const WAVEFORMATEX* WaveFormat(const AM_MEDIA_TYPE& mt) {
  // Only the PCMWAVEFORMAT length is required, so cbSize may be missing. The callers here read
  // only fields that fall within those first 16 bytes.
  if (mt.formattype != FORMAT_WaveFormatEx || mt.cbFormat < sizeof(PCMWAVEFORMAT) || !mt.pbFormat)
    return nullptr;
  return reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
}

// One stream of a profile, read through the profile interfaces (any runtime's profile).
HRESULT ReadProfileStream(IWMProfile* profile, DWORD index, AsfProfileStream* out) {
  // Reads the stream's type, number and bit rate, then its media type, and keeps only the figures
  // the pins need: size and frame time for video, channels, rate and depth for audio.
  dsb::ComPtr<IWMStreamConfig> config;
  HRESULT hr = profile->GetStream(index, config.Put());
  if (FAILED(hr)) return hr;
  GUID major = GUID_NULL;
  if (FAILED(hr = config->GetStreamType(&major)) || FAILED(hr = config->GetStreamNumber(&out->number)) ||
      FAILED(hr = config->GetBitrate(&out->bitrate)))
    return hr;
  dsb::ComPtr<IWMMediaProps> props;
  hr = config->QueryInterface(__uuidof(IWMMediaProps), props.PutVoid());
  if (FAILED(hr)) return hr;
  DWORD size = 0;
  // The first call, with a null buffer, only asks for the size. That size is bounded to 1 MB
  // before the buffer is allocated.
  hr = props->GetMediaType(nullptr, &size);
  if (FAILED(hr)) return hr;
  if (size < sizeof(WM_MEDIA_TYPE) || size > (1u << 20)) return E_INVALIDARG;
  std::vector<BYTE> buffer(size);
  auto* type = reinterpret_cast<WM_MEDIA_TYPE*>(buffer.data());
  hr = props->GetMediaType(type, &size);
  if (FAILED(hr)) return hr;
  // WM_MEDIA_TYPE has the layout of AM_MEDIA_TYPE.
  const AM_MEDIA_TYPE& mt = *reinterpret_cast<const AM_MEDIA_TYPE*>(type);
  if (major == MEDIATYPE_Video) {
    const VIDEOINFOHEADER* info = VideoInfo(mt);
    if (!info || info->bmiHeader.biWidth <= 0 || info->bmiHeader.biHeight == 0) return E_INVALIDARG;
    out->video = true;
    out->width = info->bmiHeader.biWidth;
    // A negative height marks a top-down image; the stream keeps only the absolute row count.
    out->height = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
    out->frameTime = info->AvgTimePerFrame;
    return S_OK;
  }
  if (major == MEDIATYPE_Audio) {
    const WAVEFORMATEX* wave = WaveFormat(mt);
    if (!wave || !wave->nChannels || !wave->nSamplesPerSec) return E_INVALIDARG;
    out->video = false;
    out->channels = wave->nChannels;
    out->samplesPerSec = wave->nSamplesPerSec;
    // Any depth other than 8 is offered as 16-bit PCM.
    out->bitsPerSample = wave->wBitsPerSample == 8 ? 8 : 16;  // PCM of the codec's depth
    return S_OK;
  }
  return E_INVALIDARG;  // script and other streams are not written by this writer
}

}  // namespace

// --------------------------------------------------------------------------------- AsfInputPin

AsfInputPin::AsfInputPin(AsfWriterFilter* filter, const std::wstring& name,
                         const AsfProfileStream& stream)
    : InputPin(filter, name.c_str()), owner_(filter), stream_(stream) {}

// Returns S_FALSE to refuse a type. I420 is tried first. For both I420 and RGB, the limit applies
// to I420Size of the frame, which is the size the encoder works on, not to the size of the RGB
// data.
HRESULT AsfInputPin::CheckMediaType(const AM_MEDIA_TYPE& mt) {
  if (stream_.video) {
    if (const VIDEOINFOHEADER* yuv = dsb::I420VideoInfo(mt))
      return I420Size(yuv->bmiHeader.biWidth, yuv->bmiHeader.biHeight) <= kMaxFrameBytes ? S_OK : S_FALSE;
    const VIDEOINFOHEADER* info = VideoInfo(mt);
    const int bits = RgbBits(mt);
    if (mt.majortype != MEDIATYPE_Video || !info || !bits) return S_FALSE;
    const BITMAPINFOHEADER& bmi = info->bmiHeader;
    if (bmi.biCompression != BI_RGB || bmi.biBitCount != bits || bmi.biWidth <= 0 ||
        bmi.biWidth > 16384 || bmi.biHeight == 0 || bmi.biHeight > 16384 || bmi.biHeight < -16384)
      return S_FALSE;
    return I420Size(bmi.biWidth, bmi.biHeight) <= kMaxFrameBytes ? S_OK : S_FALSE;
  }
  const WAVEFORMATEX* wave = WaveFormat(mt);
  if (mt.majortype != MEDIATYPE_Audio || mt.subtype != MEDIASUBTYPE_PCM || !wave) return S_FALSE;
  // The block alignment must match the layout exactly, for example 2 channels of 16 bits give 4.
  if (wave->wFormatTag != WAVE_FORMAT_PCM || wave->nChannels < 1 || wave->nChannels > 8 ||
      (wave->wBitsPerSample != 8 && wave->wBitsPerSample != 16) || wave->nSamplesPerSec < 1000 ||
      wave->nSamplesPerSec > 384000 ||
      wave->nBlockAlign != wave->nChannels * wave->wBitsPerSample / 8)
    return S_FALSE;
  return S_OK;
}

// Offers the profile's size and rate as planar YUV (what the encoder codes; even sizes) and RGB
// (video) or PCM of the profile's layout (audio).
HRESULT AsfInputPin::GetMediaType(int index, AM_MEDIA_TYPE* mt) {
  // I420 is offered only for even sizes. For 640x480, index 0 is I420, 1 is RGB24, 2 is RGB32 and
  // 3 ends the list. For 641x480, index 0 is RGB24 and 1 is RGB32.
  if (stream_.video) {
    const bool yuv =
        stream_.width > 0 && stream_.height > 0 && stream_.width % 2 == 0 && stream_.height % 2 == 0;
    if (yuv && index == 0) return dsb::MakeI420Type(stream_.width, stream_.height, stream_.frameTime, mt);
    if (yuv) --index;
    if (index < 0 || index > 1) return VFW_S_NO_MORE_ITEMS;
    const int bits = index == 0 ? 24 : 32;
    auto* info = static_cast<VIDEOINFOHEADER*>(CoTaskMemAlloc(sizeof(VIDEOINFOHEADER)));
    if (!info) return E_OUTOFMEMORY;
    std::memset(info, 0, sizeof *info);
    info->AvgTimePerFrame = stream_.frameTime;
    BITMAPINFOHEADER& bmi = info->bmiHeader;
    bmi.biSize = sizeof bmi;
    bmi.biWidth = stream_.width;
    bmi.biHeight = stream_.height;
    bmi.biPlanes = 1;
    bmi.biBitCount = static_cast<WORD>(bits);
    bmi.biCompression = BI_RGB;
    // biSizeImage is the padded DIB row stride times the height, which is also the fixed sample
    // size.
    bmi.biSizeImage = static_cast<DWORD>(DibStride(stream_.width, bits) * stream_.height);
    mt->majortype = MEDIATYPE_Video;
    mt->subtype = bits == 24 ? MEDIASUBTYPE_RGB24 : MEDIASUBTYPE_RGB32;
    mt->bFixedSizeSamples = TRUE;
    mt->lSampleSize = bmi.biSizeImage;
    mt->formattype = FORMAT_VideoInfo;
    mt->cbFormat = sizeof *info;
    mt->pbFormat = reinterpret_cast<BYTE*>(info);
    return S_OK;
  }
  // Audio offers a single type, PCM in the profile's layout.
  if (index != 0) return VFW_S_NO_MORE_ITEMS;
  auto* wave = static_cast<WAVEFORMATEX*>(CoTaskMemAlloc(sizeof(WAVEFORMATEX)));
  if (!wave) return E_OUTOFMEMORY;
  wave->wFormatTag = WAVE_FORMAT_PCM;
  wave->nChannels = stream_.channels;
  wave->nSamplesPerSec = stream_.samplesPerSec;
  wave->wBitsPerSample = stream_.bitsPerSample;
  // For example, 2 channels of 16 bits give 4 bytes per frame; at 44100 Hz that is 176400 bytes
  // per second.
  wave->nBlockAlign = static_cast<WORD>(stream_.channels * stream_.bitsPerSample / 8);
  wave->nAvgBytesPerSec = wave->nSamplesPerSec * wave->nBlockAlign;
  wave->cbSize = 0;
  mt->majortype = MEDIATYPE_Audio;
  mt->subtype = MEDIASUBTYPE_PCM;
  mt->bFixedSizeSamples = TRUE;
  mt->lSampleSize = wave->nBlockAlign;
  mt->formattype = FORMAT_WaveFormatEx;
  mt->cbFormat = sizeof *wave;
  mt->pbFormat = reinterpret_cast<BYTE*>(wave);
  return S_OK;
}

// Called by OnStreamStart for each connected pin. It opens this pin's encoder for the connected
// type and fills the spec the AsfFile header is built from.
HRESULT AsfInputPin::Describe(AsfStreamSpec* spec) {
  const AM_MEDIA_TYPE& mt = CurrentType();
  spec->number = static_cast<uint8_t>(stream_.number);
  if (stream_.video) {
    const VIDEOINFOHEADER* info = VideoInfo(mt);
    if (!info) return VFW_E_NOT_CONNECTED;
    mpeg4::RgbSource source;
    source.width = info->bmiHeader.biWidth;
    source.height = info->bmiHeader.biHeight < 0 ? -info->bmiHeader.biHeight : info->bmiHeader.biHeight;
    // A depth of 12 marks I420 input for the encoder. Only RGB with a positive height runs
    // bottom-up.
    source.bits_per_pixel = dsb::I420VideoInfo(mt) ? 12 : info->bmiHeader.biBitCount;
    source.bottom_up = source.bits_per_pixel != 12 && info->bmiHeader.biHeight > 0;  // YUV rows run top-down
    source.frame_time = info->AvgTimePerFrame > 0 ? info->AvgTimePerFrame : stream_.frameTime;
    // Without a frame time from either the type or the profile, the default is 30 frames per
    // second, which is 333333 units.
    if (source.frame_time <= 0) source.frame_time = kSecond / 30;
    // The profile's video bit rate; 1 Mbit/s when it names none.
    source.bit_rate = stream_.bitrate ? stream_.bitrate : 1000000;
    if (!video_.Open(source)) {
      dsb::DebugLog(L"ASF writer: %ls: the encoder refuses %dx%d", Name().c_str(), source.width, source.height);
      return VFW_E_TYPE_NOT_ACCEPTED;
    }
    spec->video = true;
    spec->avgTimePerFrame = source.frame_time;
    spec->bitrate = source.bit_rate;
    // The stream format is a BITMAPINFOHEADER followed by the encoder's stream headers.
    spec->format = CodedBitmapInfoBytes(source.width, source.height, mpeg4::kFourCcM4S2, video_.Headers());
    return S_OK;
  }
  const WAVEFORMATEX* wave = WaveFormat(mt);
  if (!wave) return VFW_E_NOT_CONNECTED;
  spec->video = false;
  // Layer II at the profile's audio bit rate where it can carry the PCM; PCM otherwise.
  compress_audio_ = audio_.Open(static_cast<int>(wave->nSamplesPerSec), wave->nChannels,
                                wave->wBitsPerSample, static_cast<int>(stream_.bitrate ? stream_.bitrate : 128000));
  if (compress_audio_) {
    spec->bitrate = static_cast<uint32_t>(audio_.BitRate());
    spec->format = mpeg::Layer2WaveFormat(audio_.SampleRate(), audio_.Channels(), audio_.BitRate());
    return S_OK;
  }
  dsb::DebugLog(L"ASF writer: %ls: %lu Hz, %u channel(s) written as PCM", Name().c_str(),
                wave->nSamplesPerSec, wave->nChannels);
  // The PCM bit rate is the byte rate times 8, for example 176400 times 8 gives 1411200.
  spec->bitrate = wave->nAvgBytesPerSec * 8;
  spec->format =
      PcmWaveFormatBytes(wave->nChannels, wave->nSamplesPerSec, wave->nBlockAlign, wave->wBitsPerSample);
  return S_OK;
}

// Resets the per-run timing and counters, so each run starts its timeline at 0 with no previous
// frame to repeat.
HRESULT AsfInputPin::Active() {
  next_ = 0;
  have_frame_ = false;
  audio_frames_.clear();
  samples_ = 0;
  dropped_ = 0;
  repeated_ = 0;
  return InputPin::Active();
}

HRESULT AsfInputPin::OnReceive(IMediaSample* sample) {
  BYTE* data = nullptr;
  HRESULT hr = sample->GetPointer(&data);
  if (FAILED(hr)) return hr;
  const long length = sample->GetActualDataLength();
  // Empty samples are skipped without error.
  if (length <= 0) return S_OK;
  hr = stream_.video ? ReceiveVideo(sample, data, length) : ReceiveAudio(sample, data, length);
  // The filter hears of every failure but raises EC_ERRORABORT only once per run.
  if (FAILED(hr)) owner_->WriteFailed(hr);
  return hr;
}

HRESULT AsfInputPin::ReceiveVideo(IMediaSample* sample, const BYTE* data, long length) {
  const VIDEOINFOHEADER* info = VideoInfo(CurrentType());
  if (!info) return VFW_E_NOT_CONNECTED;
  // A frame shorter than the encoder's input size is counted as dropped and not written.
  if (static_cast<size_t>(length) < video_.FrameBytes()) {
    ++dropped_;  // a short frame cannot be converted
    return S_OK;
  }
  const REFERENCE_TIME frameTime = info->AvgTimePerFrame > 0 ? info->AvgTimePerFrame : stream_.frameTime;
  REFERENCE_TIME start = 0, stop = 0;
  HRESULT times = sample->GetTime(&start, &stop);
  // An untimed frame starts where the previous one stopped. A missing or non-increasing stop time
  // becomes start plus one frame time. For example, with next_ at 0 and a frame time of 333333,
  // the frame runs from 0 to 333333.
  if (FAILED(times)) start = next_;  // untimed frames follow one another
  if (times != S_OK || stop <= start) stop = start + (frameTime > 0 ? frameTime : kSecond / 30);

  // Slots the source left out (frames it dropped) repeat the picture before (a picture of
  // skipped macroblocks), so that the file keeps a constant rate, as a multiplexer's empty
  // frames do. Gaps longer than kMaxRepeat are left as they are (a paused graph, not dropped
  // frames).
  HRESULT hr = S_OK;
  // Repeats start only when the gap is at least half a frame. With a frame time of 400000, next_
  // at 1000000 and start at 1800000, the gap is 800000, so the missing count is (800000 + 200000)
  // / 400000 = 2. Repeats are then written at 1000000 and 1400000.
  if (have_frame_ && frameTime > 0 && start - next_ >= frameTime / 2 && start - next_ <= kMaxRepeat) {
    const int64_t missing = (start - next_ + frameTime / 2) / frameTime;
    for (int64_t k = 0; k < missing && SUCCEEDED(hr); ++k) {
      // If the encoder cannot repeat, the remaining slots stay empty.
      if (!video_.Repeat(&coded_)) break;
      hr = owner_->File().Add(index_, coded_.data(), static_cast<uint32_t>(coded_.size()),
                              next_ + k * frameTime, frameTime, false);
      if (hr == S_OK) ++repeated_;
    }
    if (FAILED(hr)) return hr;
  }
  // next_ moves on before encoding. If the encode fails, its slot is therefore not filled by
  // repeats from the next frame.
  next_ = stop;
  bool key = false;
  if (!video_.Encode(data, static_cast<size_t>(length), &coded_, &key)) {
    ++dropped_;
    return S_OK;
  }
  have_frame_ = true;
  hr = owner_->File().Add(index_, coded_.data(), static_cast<uint32_t>(coded_.size()), start,
                          stop - start, key);
  if (hr == S_OK) ++samples_;
  // S_FALSE from Add, meaning no file is open, counts as success toward upstream.
  return FAILED(hr) ? hr : S_OK;
}

HRESULT AsfInputPin::ReceiveAudio(IMediaSample* sample, const BYTE* data, long length) {
  const WAVEFORMATEX* wave = WaveFormat(CurrentType());
  if (!wave) return VFW_E_NOT_CONNECTED;
  // A trailing partial frame is cut off; for example, 4099 bytes at an alignment of 4 leave 4096.
  const long usable = length - length % wave->nBlockAlign;  // whole sample frames only
  if (usable <= 0) return S_OK;
  // Duration comes from the bytes: 4096 bytes at 176400 bytes per second give 4096 * 10^7 / 176400
  // = 232199 units.
  const REFERENCE_TIME duration = usable * kSecond / (int64_t(wave->nSamplesPerSec) * wave->nBlockAlign);
  REFERENCE_TIME start = 0, stop = 0;
  // Untimed audio follows straight on from the end of the previous sample.
  if (FAILED(sample->GetTime(&start, &stop))) start = next_;
  next_ = start + duration;
  if (compress_audio_) {
    // The encoder appends any whole coded frames to audio_frames_, and WriteAudioFrames then
    // writes and empties that list.
    audio_.Add(data, static_cast<size_t>(usable), start, &audio_frames_);
    HRESULT hr = WriteAudioFrames();
    if (hr == S_OK) ++samples_;
    return FAILED(hr) ? hr : S_OK;
  }
  // Every PCM sample is written as a key object.
  HRESULT hr = owner_->File().Add(index_, data, static_cast<uint32_t>(usable), start, duration, true);
  if (hr == S_OK) ++samples_;
  return FAILED(hr) ? hr : S_OK;
}

// Writing stops at the first failure, and the list is cleared in every case, so frames after a
// failure are discarded.
HRESULT AsfInputPin::WriteAudioFrames() {
  HRESULT result = S_OK;
  for (const auto& f : audio_frames_) {
    HRESULT hr = owner_->File().Add(index_, f.bytes.data(), static_cast<uint32_t>(f.bytes.size()), f.time,
                                    f.duration, true);
    if (FAILED(hr)) {
      result = hr;
      break;
    }
  }
  audio_frames_.clear();
  return result;
}

// Only compressed audio holds data back. What the encoder still holds is flushed, and the write
// result is not reported.
void AsfInputPin::FinishStream() {
  if (!IsConnected() || stream_.video || !compress_audio_) return;
  audio_.Flush(&audio_frames_);
  WriteAudioFrames();
}

// Each input's end of stream is counted toward EC_COMPLETE.
HRESULT AsfInputPin::OnEndOfStream() {
  owner_->InputEnded();
  return S_OK;
}

// ----------------------------------------------------------------------------- AsfWriterFilter

AsfWriterFilter::AsfWriterFilter() : Filter(CLSID_WMAsfWriter, L"WM ASF Writer") {}

// Finishes the file if a run left it open.
AsfWriterFilter::~AsfWriterFilter() { file_.Close(); }

HRESULT AsfWriterFilter::Create(IUnknown** object) {
  auto* filter = new (std::nothrow) AsfWriterFilter();
  if (!filter) return E_OUTOFMEMORY;
  *object = static_cast<IBaseFilter*>(filter);
  return S_OK;
}

dsb::Pin* AsfWriterFilter::PinAt(int index) {
  return index >= 0 && index < PinCount() ? pins_[index].get() : nullptr;
}

// Each supported interface returns this object with one reference added.
HRESULT AsfWriterFilter::QueryExtra(REFIID iid, void** out) {
  if (iid == IID_IConfigAsfWriter) {
    *out = static_cast<IConfigAsfWriter*>(this);
  } else if (iid == IID_IFileSinkFilter || iid == IID_IFileSinkFilter2) {
    *out = static_cast<IFileSinkFilter2*>(this);
  } else if (iid == IID_IAMFilterMiscFlags) {
    *out = static_cast<IAMFilterMiscFlags*>(this);
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

// There are no system profiles here: only a profile object configures the writer.
STDMETHODIMP AsfWriterFilter::ConfigureFilterUsingProfileId(DWORD) { return E_NOTIMPL; }
STDMETHODIMP AsfWriterFilter::ConfigureFilterUsingProfileGuid(REFGUID) { return E_NOTIMPL; }

STDMETHODIMP AsfWriterFilter::GetCurrentProfileId(DWORD* profileId) {
  if (!profileId) return E_POINTER;
  *profileId = 0;  // no system profile in use
  return S_OK;
}

STDMETHODIMP AsfWriterFilter::GetCurrentProfileGuid(GUID* profile) {
  if (!profile) return E_POINTER;
  *profile = GUID_NULL;
  return S_OK;
}

// Allowed only while stopped and with no pin connected. Stream numbers must be unique among the
// profile's streams.
STDMETHODIMP AsfWriterFilter::ConfigureFilterUsingProfile(IWMProfile* profile) {
  if (!profile) return E_POINTER;
  dsb::AutoLock lock(Lock());
  if (State() != State_Stopped) return VFW_E_NOT_STOPPED;
  for (const auto& pin : pins_)
    if (pin->IsConnected()) return VFW_E_ALREADY_CONNECTED;
  DWORD count = 0;
  HRESULT hr = profile->GetStreamCount(&count);
  if (FAILED(hr)) return hr;
  // An empty profile, or one with more than 63 streams, is refused.
  if (count == 0 || count > 63) return E_INVALIDARG;
  std::vector<AsfProfileStream> streams(count);
  for (DWORD i = 0; i < count; ++i) {
    hr = ReadProfileStream(profile, i, &streams[i]);
    if (FAILED(hr)) {
      dsb::DebugLog(L"ASF writer: profile stream %lu refused (0x%08lx)", i, hr);
      return hr;
    }
    for (DWORD j = 0; j < i; ++j)
      if (streams[j].number == streams[i].number || streams[i].number < 1 || streams[i].number > 63)
        return E_INVALIDARG;
  }
  std::vector<std::unique_ptr<AsfInputPin>> pins;
  int audio = 0, video = 0;
  for (const auto& s : streams) {
    wchar_t name[32];
    // Pins are numbered per kind in profile order. For audio, video, audio this gives Audio Input
    // 01, Video Input 01 and Audio Input 02.
    _snwprintf(name, 32, s.video ? L"Video Input %02d" : L"Audio Input %02d", s.video ? ++video : ++audio);
    name[31] = L'\0';
    auto pin = std::unique_ptr<AsfInputPin>(new (std::nothrow) AsfInputPin(this, name, s));
    if (!pin) return E_OUTOFMEMORY;
    pins.push_back(std::move(pin));
    if (s.video)
      dsb::DebugLog(L"ASF writer: %ls: stream %u, %lu bit/s, %ldx%ld, frame time %lld", name,
                    s.number, s.bitrate, s.width, s.height, s.frameTime);
    else
      dsb::DebugLog(L"ASF writer: %ls: stream %u, %lu bit/s, %lu Hz, %u channel(s)", name, s.number,
                    s.bitrate, s.samplesPerSec, s.channels);
  }
  // The old pins move to retired_ instead of being destroyed, so they stay alive after pins_ is
  // replaced.
  for (auto& old : pins_) retired_.push_back(std::move(old));
  pins_ = std::move(pins);
  PinsChanged();
  profile_ = dsb::ComPtr<IWMProfile>::Share(profile);
  return S_OK;
}

STDMETHODIMP AsfWriterFilter::GetCurrentProfile(IWMProfile** profile) {
  if (!profile) return E_POINTER;
  dsb::AutoLock lock(Lock());
  *profile = profile_.Get();
  if (!*profile) return E_FAIL;  // not configured yet
  (*profile)->AddRef();
  return S_OK;
}

STDMETHODIMP AsfWriterFilter::SetIndexMode(BOOL indexFile) {
  dsb::AutoLock lock(Lock());
  if (State() != State_Stopped) return VFW_E_NOT_STOPPED;
  // Any nonzero value is stored as TRUE. It applies from the next OnStreamStart, and only files
  // with a video stream get an index.
  index_ = indexFile ? TRUE : FALSE;
  return S_OK;
}

STDMETHODIMP AsfWriterFilter::GetIndexMode(BOOL* indexFile) {
  if (!indexFile) return E_POINTER;
  dsb::AutoLock lock(Lock());
  *indexFile = index_;
  return S_OK;
}

STDMETHODIMP AsfWriterFilter::SetFileName(LPCOLESTR name, const AM_MEDIA_TYPE* mt) {
  if (!name) return E_POINTER;
  if (!*name) return E_INVALIDARG;
  dsb::AutoLock lock(Lock());
  if (State() != State_Stopped) return VFW_E_NOT_STOPPED;
  // The name takes effect at the next run's OnStreamStart.
  HRESULT hr = sink_.Set(name, mt);
  if (SUCCEEDED(hr)) dsb::DebugLog(L"ASF writer: file name %ls", name);
  return hr;
}

STDMETHODIMP AsfWriterFilter::GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* mt) {
  dsb::AutoLock lock(Lock());
  return sink_.GetCur(name, mt);
}

STDMETHODIMP AsfWriterFilter::SetMode(DWORD flags) {
  // Flags other than AM_FILE_OVERWRITE are refused.
  if (flags & ~static_cast<DWORD>(AM_FILE_OVERWRITE)) return E_INVALIDARG;
  dsb::AutoLock lock(Lock());
  mode_ = flags;
  return S_OK;
}

STDMETHODIMP AsfWriterFilter::GetMode(DWORD* flags) {
  if (!flags) return E_POINTER;
  dsb::AutoLock lock(Lock());
  *flags = mode_;
  return S_OK;
}

// Connected pins get dense stream indexes in pin order, so an unconnected pin leaves no gap in the
// file's stream list.
HRESULT AsfWriterFilter::OnStreamStart() {
  std::vector<AsfStreamSpec> specs;
  for (auto& pin : pins_) {
    if (!pin->IsConnected()) continue;
    AsfStreamSpec spec;
    HRESULT hr = pin->Describe(&spec);
    if (FAILED(hr)) return hr;
    pin->SetStreamIndex(specs.size());
    specs.push_back(std::move(spec));
  }
  // The end and failure state is reset before any early return, so the next run starts clean.
  inputs_ = static_cast<int>(specs.size());
  ended_ = 0;
  completed_ = false;
  failed_ = false;
  // With no file opened, OnStreamStop's Close returns S_FALSE and nothing is logged.
  if (specs.empty()) return S_OK;  // nothing connected: nothing to write
  if (sink_.name.empty()) {
    dsb::DebugLog(L"ASF writer: no file name set");
    return E_UNEXPECTED;
  }
  HRESULT hr = file_.Open(sink_.name, specs, index_ != FALSE);
  if (FAILED(hr)) dsb::DebugLog(L"ASF writer: cannot create %ls (0x%08lx)", sink_.name.c_str(), hr);
  return hr;
}

// Encoders are flushed first, because Close writes the last packet and the final header.
void AsfWriterFilter::OnStreamStop() {
  // The streaming threads are done: what the encoders hold goes in before the file closes.
  for (auto& pin : pins_) pin->FinishStream();
  HRESULT hr = file_.Close();
  // S_FALSE means no file was open during this run.
  if (hr == S_FALSE) return;
  const AsfFigures f = file_.Figures();
  dsb::DebugLog(L"ASF writer: %ls: %ls, %llu packets, %llu bytes, %lld ms", sink_.name.c_str(),
                SUCCEEDED(hr) ? L"finished" : L"finishing failed", f.packets, f.bytes,
                f.duration / 10000);
  for (const auto& pin : pins_)
    if (pin->IsConnected())
      dsb::DebugLog(L"ASF writer: %ls: %ld samples written, %ld repeated for dropped frames, "
                    L"%ld refused", pin->Name().c_str(), pin->Samples(), pin->Repeated(),
                    pin->Dropped());
}

HRESULT AsfWriterFilter::OnRun(REFERENCE_TIME) {
  // Inputs may have ended before the graph ran. Checking again here still delivers EC_COMPLETE.
  CompleteIfEnded();
  return S_OK;
}

void AsfWriterFilter::InputEnded() {
  ++ended_;
  CompleteIfEnded();
}

void AsfWriterFilter::CompleteIfEnded() {
  // Requires the running state, at least one input, and every input ended. The exchange sends
  // EC_COMPLETE only once per run.
  if (State() != State_Running || inputs_ == 0 || ended_ < inputs_) return;
  if (!completed_.exchange(true)) NotifyEvent(EC_COMPLETE, S_OK, 0);
}

void AsfWriterFilter::WriteFailed(HRESULT hr) {
  // failed_ is reset in OnStreamStart, so only the first failure of a run is logged and notified.
  if (!failed_.exchange(true)) {
    dsb::DebugLog(L"ASF writer: writing failed (0x%08lx)", hr);
    NotifyEvent(EC_ERRORABORT, hr, 0);
  }
}
