// "Tavlo Wave Capture": an audio capture device recording through waveIn. Output pin
// "Capture" (IAMStreamConfig, IAMBufferNegotiation) delivers PCM, 16-bit stereo at 44100 Hz
// unless set otherwise, timed by when the device hands over each buffer. Input pins named
// after mixer lines ("Stereo Mix", "Microphone", "Line In") switch the recorded line through
// IAMAudioInputMixer: "Stereo Mix" records what the computer plays, "Microphone" the default
// wave input, "Line In" nothing (no cable plugged in); with every line off the device records
// silence.
#pragma once
#include <atomic>
#include <mutex>

#include "peers/dshow_base/com_ptr.h"
#include "peers/dshow_base/filter.h"
#include "peers/dshow_base/pin.h"
#include "peers/dshow_base/source_pin.h"
#include "peers/dshow_base/stream_end.h"
#include "peers/wave_capture/capture_format.h"
#include "peers/wave_capture/mixer_lines.h"
#include "peers/wave_capture/wave_input.h"

// {66D4C035-44FB-4BF1-B34F-8E2E1418206C}
extern const CLSID CLSID_TavloWaveCapture;

class WaveCaptureFilter;

class WaveCapturePin : public dsb::SourcePin,
                       public IAMStreamConfig,
                       public IAMBufferNegotiation,
                       public IKsPropertySet {
 public:
  explicit WaveCapturePin(WaveCaptureFilter* filter);

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override { return Pin::QueryInterface(iid, out); }
  STDMETHODIMP_(ULONG) AddRef() override { return Pin::AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return Pin::Release(); }

  HRESULT CheckMediaType(const AM_MEDIA_TYPE& mt) override;
  HRESULT GetMediaType(int index, AM_MEDIA_TYPE* mt) override;
  int MediaTypeVersion() override { return type_version_; }

  // IAMStreamConfig
  STDMETHODIMP SetFormat(AM_MEDIA_TYPE* mt) override;
  STDMETHODIMP GetFormat(AM_MEDIA_TYPE** mt) override;
  STDMETHODIMP GetNumberOfCapabilities(int* count, int* size) override;
  STDMETHODIMP GetStreamCaps(int index, AM_MEDIA_TYPE** mt, BYTE* caps) override;
  // IAMBufferNegotiation: a suggestion applies to the next connection; -1 leaves a value to
  // the filter.
  STDMETHODIMP SuggestAllocatorProperties(const ALLOCATOR_PROPERTIES* props) override;
  STDMETHODIMP GetAllocatorProperties(ALLOCATOR_PROPERTIES* props) override;
  // IKsPropertySet: the pin category is PIN_CATEGORY_CAPTURE.
  STDMETHODIMP Set(REFGUID set, DWORD id, LPVOID instance, DWORD instance_size, LPVOID data,
                   DWORD size) override;
  STDMETHODIMP Get(REFGUID set, DWORD id, LPVOID instance, DWORD instance_size, LPVOID data,
                   DWORD size, DWORD* returned) override;
  STDMETHODIMP QuerySupported(REFGUID set, DWORD id, DWORD* support) override;

  // Stream start: opens the device of the enabled line and starts recording at once (the
  // device delivers nothing for its first fraction of a second); buffers are delivered only
  // while running.
  HRESULT Active() override;
  HRESULT Inactive() override;
  // A line switched while recording: off mutes the recorded line.
  void LineSwitched(int line, bool enabled);

 protected:
  HRESULT QueryExtra(REFIID iid, void** out) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT Produce() override;

 private:
  void Pausing() override;
  void Running() override;
  // Delivers every buffer the device has filled and gives it back; false when the device
  // refuses one. Under input_lock_.
  bool TakeFilledBuffers();
  // newer_bytes: what the device has filled after this buffer, waiting to be taken.
  void DeliverBuffer(const WAVEHDR& buffer, uint64_t newer_bytes);
  // Where the graph's picture ended, once its source has paused (false before). Under input_lock_.
  bool PictureEnded(REFERENCE_TIME* end);
  // The sound that fell short of the picture's end, completed with silence. Under input_lock_.
  void CompleteToPicture();
  void ReportRun();

  WaveCaptureFilter* owner_;
  std::atomic<int> type_version_{1};
  wavecap::PcmFormat format_;   // the format offered; guarded by the filter lock
  wavecap::Buffers suggested_;  // guarded by the filter lock

  // Streaming state: set up by Active before the producer starts.
  WaveInput input_;
  wavecap::PcmFormat stream_format_;
  std::atomic<int> line_{-1};  // the line recorded, -1 for none (silence)
  UINT device_ = WAVE_MAPPER;
  std::atomic<bool> muted_{false};
  wavecap::ArrivalTimeline timeline_;
  DWORD started_ms_ = 0;
  // The producer thread and Pausing take buffers from the device under this lock.
  std::mutex input_lock_;
  bool tail_due_ = false;       // delivered while running: the audio up to a pause is owed
  bool input_stopped_ = false;  // by a pause; started again when the graph runs
  dsb::ComPtr<dsb::IStreamEnd> picture_;  // the graph's picture source, from Run to the pause
  REFERENCE_TIME sound_end_ = -1;         // the end of the last buffer delivered in this run
  long cut_after_picture_ = 0;            // buffers cut short at the picture's end
  long first_buffer_ms_ = -1;
  int64_t frames_ = 0;
  uint64_t bytes_ = 0;
  long delivered_ = 0, dropped_ = 0, discarded_ = 0;
};

class MixerLinePin : public dsb::InputPin, public IAMAudioInputMixer {
 public:
  MixerLinePin(WaveCaptureFilter* filter, int line);

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override { return Pin::QueryInterface(iid, out); }
  STDMETHODIMP_(ULONG) AddRef() override { return Pin::AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return Pin::Release(); }

  // A mixer line takes no connection.
  HRESULT CheckMediaType(const AM_MEDIA_TYPE&) override { return S_FALSE; }

  // IAMAudioInputMixer: the line's switch; levels, tone and panning are not adjustable.
  STDMETHODIMP put_Enable(BOOL enable) override;
  STDMETHODIMP get_Enable(BOOL* enable) override;
  STDMETHODIMP put_Mono(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP get_Mono(BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP put_MixLevel(double) override { return E_NOTIMPL; }
  STDMETHODIMP get_MixLevel(double*) override { return E_NOTIMPL; }
  STDMETHODIMP put_Pan(double) override { return E_NOTIMPL; }
  STDMETHODIMP get_Pan(double*) override { return E_NOTIMPL; }
  STDMETHODIMP put_Loudness(BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP get_Loudness(BOOL*) override { return E_NOTIMPL; }
  STDMETHODIMP put_Treble(double) override { return E_NOTIMPL; }
  STDMETHODIMP get_Treble(double*) override { return E_NOTIMPL; }
  STDMETHODIMP get_TrebleRange(double*) override { return E_NOTIMPL; }
  STDMETHODIMP put_Bass(double) override { return E_NOTIMPL; }
  STDMETHODIMP get_Bass(double*) override { return E_NOTIMPL; }
  STDMETHODIMP get_BassRange(double*) override { return E_NOTIMPL; }

 protected:
  HRESULT QueryExtra(REFIID iid, void** out) override;
  HRESULT OnReceive(IMediaSample*) override { return E_UNEXPECTED; }

 private:
  WaveCaptureFilter* owner_;
  int line_;
};

class WaveCaptureFilter : public dsb::Filter, public IAMFilterMiscFlags {
 public:
  WaveCaptureFilter();
  ~WaveCaptureFilter() override;
  static HRESULT Create(IUnknown** object);

  DSB_FILTER_UNKNOWN

  // "Capture" first, then the lines in mixer order.
  int PinCount() override { return 1 + kMixerLineCount; }
  dsb::Pin* PinAt(int index) override;
  STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_SOURCE; }

  WaveCapturePin& Capture() { return capture_; }

 protected:
  HRESULT QueryExtra(REFIID iid, void** out) override;
  bool IsLive() const override { return true; }

 private:
  WaveCapturePin capture_;
  MixerLinePin stereo_mix_, microphone_, line_in_;
};
