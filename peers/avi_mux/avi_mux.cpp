/*
 * Multiplexes the streams arriving on numbered input pins into one AVI file, written through the
 * IStream that the peer of the single "AVI Out" pin offers. Every input accepts a video type with
 * a VIDEOINFOHEADER or an audio type with a WAVEFORMATEX, and a fresh input appears once all are
 * connected. StartFile maps each connected, writable input to a stream number, optionally routes
 * PCM through a Layer II coder when the audio_bitrate parameter is above 0, and writes the
 * headers. Receive then adds samples under write_mutex_, filling timing gaps with silence.
 * FinishFile pads sound up to the picture's end and closes the file, and StreamSink batches the
 * small writes in between.
 */
#include "peers/avi_mux/avi_mux.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <new>

#include "peers/dshow_base/com_ptr.h"
#include "peers/dshow_base/module.h"
#include "platform/module_config.h"

namespace {

// kAudioBitrate indexes kParams and Committed(); kParamCount sizes the table.
enum { kAudioBitrate, kParamCount };
// The only parameter; StartFile reads its committed value and codes PCM as Layer II only when it
// is above 0.
const ModuleParam kParams[kParamCount] = {
    {&kAudioParamBitrate, L"audio_bitrate", VT_I4, 0, 0, 2147483647.0, false},
};
// Bounds the zero buffer AddCodedAudio builds, so a long gap is coded in pieces of at most 1 MiB
// instead of one allocation of the whole gap.
constexpr uint64_t kMaxSilencePiece = 1 << 20;  // PCM bytes of silence coded at a time

// Input pins are named with "%02u", so the count stops at 99 to keep names two digits.
constexpr size_t kMaxInputs = 99;        // two-digit stream numbers
constexpr size_t kWriteBuffer = 65536;   // small chunks are gathered into writes of this size
constexpr ULONGLONG kMaxWriteDelayMs = 500;  // but wait no longer than this for the file
// REFERENCE_TIME counts 100 ns units, so this is one second.
constexpr REFERENCE_TIME kSecond = 10000000;
// The most silence that completes a sound stopped before its picture ended.
constexpr uint64_t kMostEndSilenceSeconds = 2;

// Yields the header only for a video type whose format block holds a whole VIDEOINFOHEADER; any
// other type gives null, which callers use to tell video from audio.
const VIDEOINFOHEADER* VideoInfo(const AM_MEDIA_TYPE& mt) {
  if (mt.majortype != MEDIATYPE_Video || mt.formattype != FORMAT_VideoInfo || !mt.pbFormat ||
      mt.cbFormat < sizeof(VIDEOINFOHEADER))
    return nullptr;
  return reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
}

// The 16-byte minimum is the PCM part of WAVEFORMATEX without cbSize, so callers may read cbSize
// only after checking cbFormat themselves, as StreamFormatOf does.
const WAVEFORMATEX* WaveFormat(const AM_MEDIA_TYPE& mt) {
  if (mt.majortype != MEDIATYPE_Audio || mt.formattype != FORMAT_WaveFormatEx || !mt.pbFormat ||
      mt.cbFormat < 16)
    return nullptr;
  return reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat);
}

// The stream an input's connected type describes; false when it cannot be written.
bool StreamFormatOf(const AM_MEDIA_TYPE& mt, avi::StreamFormat* f) {
  if (const VIDEOINFOHEADER* vih = VideoInfo(mt)) {
    // The bytes from the bitmap header to the end of the format block, the most that may be
    // copied.
    size_t available = mt.cbFormat - offsetof(VIDEOINFOHEADER, bmiHeader);
    // Copies the bitmap header plus room for a 256-entry palette, capped by what the block holds:
    // with biSize 40 and an 88-byte VIDEOINFOHEADER block, available is 40, so 40 bytes are
    // copied.
    size_t bytes = std::min<size_t>(available, vih->bmiHeader.biSize + 256 * sizeof(RGBQUAD));
    // A positive frame time is required because frame slots and the picture end are computed from
    // it.
    if (bytes < sizeof(BITMAPINFOHEADER) || vih->AvgTimePerFrame <= 0) return false;
    const BYTE* bmi = reinterpret_cast<const BYTE*>(&vih->bmiHeader);
    f->video = true;
    f->format.assign(bmi, bmi + bytes);
    f->frame_time = vih->AvgTimePerFrame;
    return true;
  }
  if (const WAVEFORMATEX* wf = WaveFormat(mt)) {
    // Block align and byte rate divide later sizes and times, so a zero in either makes the stream
    // unwritable.
    if (wf->nBlockAlign == 0 || wf->nAvgBytesPerSec == 0) return false;
    size_t bytes = 16;
    // A 16-byte block copies only the PCM fields; a full WAVEFORMATEX copies 18 plus cbSize bytes,
    // capped by cbFormat, e.g. 18 bytes for PCM with cbSize 0.
    if (mt.cbFormat >= sizeof(WAVEFORMATEX)) bytes = std::min<size_t>(mt.cbFormat, 18u + wf->cbSize);
    const BYTE* p = mt.pbFormat;
    f->video = false;
    f->format.assign(p, p + bytes);
    f->block_align = wf->nBlockAlign;
    f->avg_bytes = wf->nAvgBytesPerSec;
    return true;
  }
  return false;
}

}  // namespace

// ----------------------------------------------------------------------------------- StreamSink

// The file through the IStream of the pin behind "AVI Out".
class AviMuxFilter::StreamSink : public avi::ByteSink {
 public:
  explicit StreamSink(IStream* stream) : stream_(dsb::ComPtr<IStream>::Share(stream)) {}

  // Flushes first so buffered bytes land at the old position before the stream moves.
  bool Seek(uint64_t offset) override {
    if (!Flush()) return false;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset);
    return SUCCEEDED(stream_->Seek(at, STREAM_SEEK_SET, nullptr));
  }
  bool Write(const void* data, size_t bytes) override {
    // A write of 64 KiB or more skips the buffer, after the pending bytes go out, so the file
    // keeps its byte order.
    if (bytes >= kWriteBuffer) return Flush() && WriteAll(data, bytes);
    if (buffer_.size() + bytes > kWriteBuffer && !Flush()) return false;
    const BYTE* p = static_cast<const BYTE*>(data);
    // since_ is stamped only when the first byte enters an empty buffer, so it dates the oldest
    // waiting byte.
    if (buffer_.empty()) since_ = GetTickCount64();
    buffer_.insert(buffer_.end(), p, p + bytes);
    return true;
  }
  // The buffer is emptied even when the write fails, so failed bytes are not tried again.
  bool Flush() {
    if (buffer_.empty()) return true;
    bool ok = WriteAll(buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok;
  }
  // Compressed streams take seconds to fill the buffer: what waited longer than this goes to
  // the file, so that a recording cut off (a killed recorder) loses no more.
  bool FlushOlderThan(ULONGLONG ms) { return buffer_.empty() || GetTickCount64() - since_ < ms || Flush(); }

 private:
  // Splits the data into writes of at most 1 GiB so each count fits a ULONG; a short write counts
  // as failure.
  bool WriteAll(const void* data, size_t bytes) {
    const BYTE* p = static_cast<const BYTE*>(data);
    while (bytes > 0) {
      ULONG n = static_cast<ULONG>(std::min<size_t>(bytes, 1u << 30)), written = 0;
      if (FAILED(stream_->Write(p, n, &written)) || written != n) return false;
      p += n;
      bytes -= n;
    }
    return true;
  }

  dsb::ComPtr<IStream> stream_;
  std::vector<BYTE> buffer_;
  ULONGLONG since_ = 0;  // when the oldest byte in buffer_ came
};

// --------------------------------------------------------------------------------- MuxInputPin

MuxInputPin::MuxInputPin(AviMuxFilter* filter, const wchar_t* name, int index)
    : InputPin(filter, name), owner_(filter), index_(index) {}

// Applies the same test StartFile uses, so a type accepted here yields a stream when the file
// starts.
HRESULT MuxInputPin::CheckMediaType(const AM_MEDIA_TYPE& mt) {
  avi::StreamFormat f;
  return StreamFormatOf(mt, &f) ? S_OK : S_FALSE;
}

// The owner adds a free input only after the base connection succeeded.
HRESULT MuxInputPin::CompleteConnect(IPin* peer) {
  HRESULT hr = InputPin::CompleteConnect(peer);
  if (SUCCEEDED(hr)) owner_->InputConnected();
  return hr;
}

HRESULT MuxInputPin::OnReceive(IMediaSample* sample) { return owner_->Receive(this, sample); }

// Always succeeds; the owner forwards end of stream only once every written input has ended.
HRESULT MuxInputPin::OnEndOfStream() {
  owner_->InputEnded(this);
  return S_OK;
}

// -------------------------------------------------------------------------------- MuxOutputPin

MuxOutputPin::MuxOutputPin(AviMuxFilter* filter) : OutputPin(filter, L"AVI Out") {}

// GUID_NULL in either field acts as a wildcard; anything else must be a byte stream of AVI
// subtype.
HRESULT MuxOutputPin::CheckMediaType(const AM_MEDIA_TYPE& mt) {
  if (mt.majortype != GUID_NULL && mt.majortype != MEDIATYPE_Stream) return S_FALSE;
  if (mt.subtype != GUID_NULL && mt.subtype != MEDIASUBTYPE_Avi) return S_FALSE;
  return S_OK;
}

// Offers exactly one type, at index 0.
HRESULT MuxOutputPin::GetMediaType(int index, AM_MEDIA_TYPE* mt) {
  if (index < 0) return E_INVALIDARG;
  if (index > 0) return VFW_S_NO_MORE_ITEMS;
  mt->majortype = MEDIATYPE_Stream;
  mt->subtype = MEDIASUBTYPE_Avi;
  mt->bFixedSizeSamples = TRUE;
  mt->lSampleSize = 1;
  mt->formattype = GUID_NULL;
  return S_OK;
}

HRESULT MuxOutputPin::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
  // The file is written through IStream; the allocator only completes the connection.
  ALLOCATOR_PROPERTIES want = {1, 4096, request->cbAlign > 0 ? request->cbAlign : 1, 0};
  ALLOCATOR_PROPERTIES actual = {};
  return allocator->SetProperties(&want, &actual);
}

// -------------------------------------------------------------------------------- AviMuxFilter

AviMuxFilter::AviMuxFilter()
    : Filter(CLSID_AviDest, L"AVI Mux"), ModuleConfigImpl(L"AVI Mux", kParams, kParamCount), output_(this) {
  // A pin's index equals its position in inputs_, which is how stream_of_input_, coders_ and
  // ended_ are indexed.
  inputs_.emplace_back(new MuxInputPin(this, L"Input 01", 0));
}

AviMuxFilter::~AviMuxFilter() = default;

// Allocation failure is reported as E_OUTOFMEMORY instead of throwing.
HRESULT AviMuxFilter::Create(IUnknown** object) {
  auto* filter = new (std::nothrow) AviMuxFilter();
  if (!filter) return E_OUTOFMEMORY;
  *object = static_cast<IBaseFilter*>(filter);
  return S_OK;
}

// Module configuration is tried first; the two interfaces handled here are AddRef'ed before
// returning, and everything else goes to the base filter.
HRESULT AviMuxFilter::QueryExtra(REFIID iid, void** out) {
  if (QueryModuleConfig(iid, out)) return S_OK;
  if (iid == IID_IConfigAviMux) {
    *out = static_cast<IConfigAviMux*>(this);
  } else if (iid == IID_IConfigInterleaving) {
    *out = static_cast<IConfigInterleaving*>(this);
  } else {
    return Filter::QueryExtra(iid, out);
  }
  AddRef();
  return S_OK;
}

// The output pin is pin 0 and the inputs follow as 1 to n, matching PinAt.
int AviMuxFilter::PinCount() { return 1 + static_cast<int>(inputs_.size()); }

dsb::Pin* AviMuxFilter::PinAt(int index) {
  if (index == 0) return &output_;
  if (index > 0 && static_cast<size_t>(index) <= inputs_.size()) return inputs_[index - 1].get();
  return nullptr;
}

// Returns early while any input is free; otherwise names the new pin from the count, e.g. three
// pins give "Input 04" with index 3. A failed allocation leaves no free input.
void AviMuxFilter::InputConnected() {
  // Called under the filter lock: keep one free input.
  for (const auto& pin : inputs_)
    if (!pin->IsConnected()) return;
  if (inputs_.size() >= kMaxInputs) return;
  wchar_t name[16];
  swprintf(name, 16, L"Input %02u", static_cast<unsigned>(inputs_.size() + 1));
  MuxInputPin* pin = new (std::nothrow) MuxInputPin(this, name, static_cast<int>(inputs_.size()));
  if (!pin) return;
  inputs_.emplace_back(pin);
  PinsChanged();
}

STDMETHODIMP AviMuxFilter::SetMasterStream(LONG stream) {
  // -1 is the lowest accepted value.
  if (stream < -1) return E_INVALIDARG;
  dsb::AutoLock lock(Lock());
  master_stream_ = stream;
  return S_OK;
}

STDMETHODIMP AviMuxFilter::GetMasterStream(LONG* stream) {
  if (!stream) return E_POINTER;
  dsb::AutoLock lock(Lock());
  *stream = master_stream_;
  return S_OK;
}

STDMETHODIMP AviMuxFilter::SetOutputCompatibilityIndex(BOOL old_index) {
  dsb::AutoLock lock(Lock());
  compatibility_index_ = old_index;
  return S_OK;
}

STDMETHODIMP AviMuxFilter::GetOutputCompatibilityIndex(BOOL* old_index) {
  if (!old_index) return E_POINTER;
  dsb::AutoLock lock(Lock());
  *old_index = compatibility_index_;
  return S_OK;
}

STDMETHODIMP AviMuxFilter::put_Mode(InterleavingMode mode) {
  // Accepts only values from INTERLEAVE_NONE to INTERLEAVE_NONE_BUFFERED.
  if (mode < INTERLEAVE_NONE || mode > INTERLEAVE_NONE_BUFFERED) return E_INVALIDARG;
  dsb::AutoLock lock(Lock());
  mode_ = mode;
  return S_OK;
}

STDMETHODIMP AviMuxFilter::get_Mode(InterleavingMode* mode) {
  if (!mode) return E_POINTER;
  dsb::AutoLock lock(Lock());
  *mode = mode_;
  return S_OK;
}

STDMETHODIMP AviMuxFilter::put_Interleaving(const REFERENCE_TIME* interleave, const REFERENCE_TIME* preroll) {
  if (!interleave || !preroll) return E_POINTER;
  // Both values are checked before either is stored, so a refused call changes nothing.
  if (*interleave < 0 || *preroll < 0) return E_INVALIDARG;
  dsb::AutoLock lock(Lock());
  interleave_ = *interleave;
  preroll_ = *preroll;
  return S_OK;
}

STDMETHODIMP AviMuxFilter::get_Interleaving(REFERENCE_TIME* interleave, REFERENCE_TIME* preroll) {
  if (!interleave || !preroll) return E_POINTER;
  dsb::AutoLock lock(Lock());
  *interleave = interleave_;
  *preroll = preroll_;
  return S_OK;
}

// A failure from StartFile is passed back to the caller unchanged.
HRESULT AviMuxFilter::OnStreamStart() { return StartFile(); }

void AviMuxFilter::OnStreamStop() { FinishFile(); }

HRESULT AviMuxFilter::StartFile() {
  if (!output_.IsConnected()) return VFW_E_NOT_CONNECTED;
  dsb::ComPtr<IStream> stream;
  // The file is written only through the peer's IStream; without one the start fails with
  // VFW_E_NO_TRANSPORT.
  if (FAILED(output_.Peer()->QueryInterface(IID_IStream, stream.PutVoid())) || !stream) {
    dsb::DebugLog(L"AVI Mux: the pin behind AVI Out offers no IStream; nothing can be written");
    return VFW_E_NO_TRANSPORT;
  }
  std::vector<avi::StreamFormat> formats;
  // -1 marks an input that gets no stream: unconnected, or its type cannot be written.
  std::vector<int> stream_of_input(inputs_.size(), -1);
  std::vector<std::unique_ptr<AudioCoder>> coders(inputs_.size());
  const int audio_bitrate = static_cast<int>(Committed(kAudioBitrate));
  for (size_t i = 0; i < inputs_.size(); ++i) {
    avi::StreamFormat f;
    if (!inputs_[i]->IsConnected() || !StreamFormatOf(inputs_[i]->CurrentType(), &f)) continue;
    const WAVEFORMATEX* wf = WaveFormat(inputs_[i]->CurrentType());
    if (wf && wf->wFormatTag == WAVE_FORMAT_PCM && audio_bitrate > 0) {
      std::unique_ptr<AudioCoder> coder(new (std::nothrow) AudioCoder);
      // If the coder cannot open, f keeps the PCM format and the input is written as PCM.
      if (coder && coder->stream.Open(static_cast<int>(wf->nSamplesPerSec), wf->nChannels, wf->wBitsPerSample,
                                      audio_bitrate)) {
        coder->block_align = wf->nBlockAlign;
        coder->avg_bytes = wf->nAvgBytesPerSec;
        coder->bits = wf->wBitsPerSample;
        const int rate = coder->stream.BitRate();
        // The stream is declared as Layer II, with a byte rate of bitrate divided by 8, e.g.
        // 192000 bit/s gives 24000 bytes per second.
        f.format = mpeg::Layer2WaveFormat(coder->stream.SampleRate(), coder->stream.Channels(), rate);
        f.block_align = 1;
        f.avg_bytes = static_cast<uint32_t>(rate / 8);
        dsb::DebugLog(L"AVI Mux: %ls: %lu Hz PCM written as Layer II at %d bit/s", inputs_[i]->Name().c_str(),
                      wf->nSamplesPerSec, rate);
        coders[i] = std::move(coder);
      } else {
        dsb::DebugLog(L"AVI Mux: %ls: %lu Hz, %u channel(s) written as PCM", inputs_[i]->Name().c_str(),
                      wf->nSamplesPerSec, wf->nChannels);
      }
    }
    // Stream numbers count only written inputs: with inputs 0 and 2 connected and 1 free, they get
    // streams 0 and 1.
    stream_of_input[i] = static_cast<int>(formats.size());
    formats.push_back(f);
  }
  if (formats.empty()) {
    dsb::DebugLog(L"AVI Mux: no input is connected");
    return VFW_E_NOT_CONNECTED;
  }
  // Taken only once the formats are ready; Receive and FinishFile use the same mutex, so none sees
  // a half-built writer.
  std::lock_guard<std::mutex> lock(write_mutex_);
  sink_.reset(new (std::nothrow) StreamSink(stream.Get()));
  if (!sink_) return E_OUTOFMEMORY;
  writer_.reset(new (std::nothrow) avi::Writer(sink_.get(), formats));
  // The headers must be written and flushed; otherwise writer and sink are dropped, and Receive
  // then answers S_FALSE.
  if (!writer_ || !writer_->Begin() || !sink_->Flush()) {
    dsb::DebugLog(L"AVI Mux: cannot write the file's headers");
    writer_.reset();
    sink_.reset();
    return E_FAIL;
  }
  stream_of_input_ = stream_of_input;
  coders_ = std::move(coders);
  // ended_ is sized to the inputs present now; pins added later fall outside it.
  ended_.assign(inputs_.size(), false);
  reported_full_ = reported_error_ = false;
  dsb::DebugLog(L"AVI Mux: writing %u stream(s); interleaving mode %d, master stream %ld",
                static_cast<unsigned>(formats.size()), static_cast<int>(mode_), master_stream_);
  return S_OK;
}

void AviMuxFilter::FinishFile() {
  std::lock_guard<std::mutex> lock(write_mutex_);
  // Nothing was started, or the file is already finished.
  if (!writer_) return;
  // The sound is completed with silence up to where the picture ends: a segment's sound stops
  // a moment before its picture when the graph pauses, and clipweld joins segments at the
  // picture's end, so sound past it would put every later segment's sound behind its picture.
  // Coded sound then ends with its last whole frame; with no picture, the last PCM completed
  // with silence makes a last frame.
  const REFERENCE_TIME picture_end = PictureEnd();
  for (size_t i = 0; i < stream_of_input_.size(); ++i) {
    const int stream = stream_of_input_[i];
    const WAVEFORMATEX* wf = stream >= 0 ? WaveFormat(inputs_[i]->CurrentType()) : nullptr;
    if (!wf || wf->nBlockAlign == 0) continue;
    AudioCoder* coder = i < coders_.size() ? coders_[i].get() : nullptr;
    uint64_t gap = 0;
    if (picture_end > 0) {
      // Converts the picture's end to bytes in whole seconds plus remainder to keep the product
      // small: 25000000 at 176400 gives 352800 + 88200 = 441000.
      uint64_t want = static_cast<uint64_t>(picture_end / kSecond) * wf->nAvgBytesPerSec +
                      static_cast<uint64_t>(picture_end % kSecond) * wf->nAvgBytesPerSec / kSecond;
      want -= want % wf->nBlockAlign;
      // A coded stream is measured by the PCM given to its coder, a PCM stream by what the writer
      // holds.
      const uint64_t written = coder ? coder->pcm_bytes : writer_->AudioBytes(stream);
      if (want > written) gap = std::min<uint64_t>(want - written, kMostEndSilenceSeconds * wf->nAvgBytesPerSec);
      // Rounded down to whole blocks, so padding never splits a sample frame.
      gap -= gap % wf->nBlockAlign;
    }
    if (coder) {
      if (gap > 0) AddCodedAudio(stream, *coder, nullptr, 0, gap);
      if (picture_end <= 0) {
        // Without a picture the coder is flushed, so its partial frame becomes the last frame.
        coder->stream.Flush(&coder->frames);
        WriteCodedFrames(stream, *coder);
      }
    } else if (gap > 0) {
      writer_->AddSilence(stream, gap);
    }
  }
  bool ok = writer_->Finish() && sink_->Flush();
  char figures[256] = "";
  int n = 0;
  for (size_t i = 0; i < stream_of_input_.size(); ++i) {
    int s = stream_of_input_[i];
    if (s < 0) continue;
    // snprintf returns the length it wanted, so n can pass the buffer size.
    n += snprintf(figures + n, sizeof figures - n, " stream %d: %llu frames, %llu audio bytes;", s,
                  static_cast<unsigned long long>(writer_->Frames(s)),
                  static_cast<unsigned long long>(writer_->AudioBytes(s)));
    // Stops before a negative remaining size is passed to the next snprintf.
    if (n >= static_cast<int>(sizeof figures)) break;
  }
  dsb::DebugLog(L"AVI Mux: %ls %llu bytes in %d RIFF segment(s);%hs",
                ok ? L"finished," : L"could not finish the file;",
                static_cast<unsigned long long>(writer_->FileBytes()), writer_->Segments(), figures);
  // With the writer gone, later samples get S_FALSE from Receive.
  writer_.reset();
  sink_.reset();
  coders_.clear();
}

// Uses the first written video input: frames written times frame time, e.g. 50 frames at 400000
// give 20000000 (2 s). Returns -1 when there is no video.
REFERENCE_TIME AviMuxFilter::PictureEnd() const {
  for (size_t i = 0; i < stream_of_input_.size(); ++i) {
    if (stream_of_input_[i] < 0) continue;
    const VIDEOINFOHEADER* vih = VideoInfo(inputs_[i]->CurrentType());
    if (vih && vih->AvgTimePerFrame > 0)
      return static_cast<REFERENCE_TIME>(writer_->Frames(stream_of_input_[i])) * vih->AvgTimePerFrame;
  }
  return -1;
}

// Joins all pending frames into one chunk for a single AddAudio; with no frames it succeeds
// without writing.
bool AviMuxFilter::WriteCodedFrames(int stream, AudioCoder& coder) {
  coder.chunk.clear();
  for (const mpeg::Layer2Frame& f : coder.frames) coder.chunk.insert(coder.chunk.end(), f.bytes.begin(), f.bytes.end());
  coder.frames.clear();
  return coder.chunk.empty() || writer_->AddAudio(stream, coder.chunk.data(), static_cast<uint32_t>(coder.chunk.size()));
}

bool AviMuxFilter::AddCodedAudio(int stream, AudioCoder& coder, const uint8_t* pcm, uint64_t bytes, uint64_t gap) {
  // The coder's clock is the PCM given so far, so it never starts a run of its own: gaps are
  // the silence given here.
  auto add = [&coder](const uint8_t* data, uint64_t n) {
    // The time of the next PCM byte, from the bytes given so far: 264600 bytes at 176400 give 1 s
    // plus 5000000, i.e. 15000000.
    const int64_t time = static_cast<int64_t>(coder.pcm_bytes / coder.avg_bytes) * 10000000 +
                         static_cast<int64_t>(coder.pcm_bytes % coder.avg_bytes) * 10000000 / coder.avg_bytes;
    coder.stream.Add(data, static_cast<size_t>(n), time, &coder.frames);
    coder.pcm_bytes += n;
  };
  if (gap > 0) {
    // Unsigned 8-bit PCM is silent at 0x80; wider samples are signed and silent at 0.
    const std::vector<uint8_t> zeros(static_cast<size_t>(std::min(gap, kMaxSilencePiece)),
                                     coder.bits == 8 ? 0x80 : 0);
    for (uint64_t left = gap; left > 0;) {
      const uint64_t n = std::min<uint64_t>(left, zeros.size());
      add(zeros.data(), n);
      left -= n;
      // Frames are written after each piece, so a long gap never piles up coded frames in memory.
      if (!WriteCodedFrames(stream, coder)) return false;
    }
  }
  if (bytes > 0) add(pcm, bytes);
  return WriteCodedFrames(stream, coder);
}

HRESULT AviMuxFilter::Receive(MuxInputPin* pin, IMediaSample* sample) {
  BYTE* data = nullptr;
  if (FAILED(sample->GetPointer(&data))) return E_POINTER;
  long length = sample->GetActualDataLength();
  REFERENCE_TIME start = 0, stop = 0;
  bool timed = SUCCEEDED(sample->GetTime(&start, &stop));
  // Every sample counts as a key frame when the type has no temporal compression.
  bool key = sample->IsSyncPoint() == S_OK || !pin->CurrentType().bTemporalCompression;

  std::lock_guard<std::mutex> lock(write_mutex_);
  int index = pin->Index();
  // S_FALSE when no file is being written or this input has no stream; pins added after the start
  // fall outside stream_of_input_.
  if (!writer_ || index >= static_cast<int>(stream_of_input_.size()) || stream_of_input_[index] < 0)
    return S_FALSE;
  if (length < 0) return S_OK;
  int stream = stream_of_input_[index];
  bool ok;
  if (const VIDEOINFOHEADER* vih = VideoInfo(pin->CurrentType())) {
    // A timed sample goes to the slot its start time gives; an untimed one follows the last frame
    // written.
    int64_t slot = timed ? avi::FrameSlot(start, vih->AvgTimePerFrame) : int64_t(writer_->Frames(stream));
    ok = writer_->AddVideo(stream, slot, data, static_cast<uint32_t>(length), key);
  } else if (AudioCoder* coder = coders_[index].get()) {
    // Drops a trailing partial block, e.g. 4099 bytes with block align 4 keep 4096.
    uint64_t usable = static_cast<uint64_t>(length) - static_cast<uint64_t>(length) % coder->block_align;
    const uint64_t gap = timed ? avi::AudioGapBytes(start, coder->pcm_bytes, coder->block_align, coder->avg_bytes) : 0;
    // Bytes skipped from the front are capped at usable, so usable - ahead cannot wrap.
    const uint64_t ahead = std::min(usable, timed ? avi::AudioOverlapBytes(start, coder->pcm_bytes, coder->block_align,
                                                                          coder->avg_bytes)
                                                  : 0);
    ok = AddCodedAudio(stream, *coder, data + ahead, usable - ahead, gap);
  } else {
    const WAVEFORMATEX* wf = WaveFormat(pin->CurrentType());
    const uint64_t written = writer_->AudioBytes(stream);
    // Uncoded PCM takes its clock from the bytes the writer already holds for the stream.
    uint64_t gap = timed ? avi::AudioGapBytes(start, written, wf->nBlockAlign, wf->nAvgBytesPerSec) : 0;
    const uint64_t ahead = std::min<uint64_t>(
        static_cast<uint64_t>(length),
        timed ? avi::AudioOverlapBytes(start, written, wf->nBlockAlign, wf->nAvgBytesPerSec) : 0);
    ok = (gap == 0 || writer_->AddSilence(stream, gap)) &&
         writer_->AddAudio(stream, data + ahead, static_cast<uint32_t>(length - ahead));
  }
  // Sends buffered bytes out once the oldest has waited 500 ms.
  if (ok) ok = sink_->FlushOlderThan(kMaxWriteDelayMs);
  if (ok) return S_OK;
  // A full file ends writing without stopping the graph: samples are accepted and dropped, and
  // this is logged once.
  if (writer_->Full()) {
    if (!reported_full_) dsb::DebugLog(L"AVI Mux: the file is full; further samples are not written");
    reported_full_ = true;
    return S_OK;
  }
  // The write failure is logged and signalled with EC_ERRORABORT only the first time; each failing
  // sample still returns E_FAIL.
  if (!reported_error_) {
    reported_error_ = true;
    dsb::DebugLog(L"AVI Mux: writing the file failed");
    NotifyEvent(EC_ERRORABORT, E_FAIL, 0);
  }
  return E_FAIL;
}

void AviMuxFilter::InputEnded(MuxInputPin* pin) {
  bool all = false;
  {
    std::lock_guard<std::mutex> lock(write_mutex_);
    int index = pin->Index();
    // Pins added after the start have no entry in ended_ and are not counted.
    if (index < static_cast<int>(ended_.size())) ended_[index] = true;
    all = true;
    for (size_t i = 0; i < stream_of_input_.size(); ++i)
      if (stream_of_input_[i] >= 0 && !ended_[i]) all = false;
  }
  // End of stream goes downstream outside the write lock, only once every input with a stream has
  // ended.
  if (all) output_.DeliverEndOfStream();
}
