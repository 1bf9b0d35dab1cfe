// The WM ASF Writer stand-in (CLSID_WMAsfWriter): configured with a Windows Media profile
// through IConfigAsfWriter, it offers one input pin per stream of the profile ("Audio Input
// 01", "Video Input 01", numbered per kind in profile order) and writes what they receive
// into an ASF file named through IFileSinkFilter2. It compresses as the real writer does, at
// the profile's bit rates: video to MPEG-4 Part 2 (fourcc M4S2), audio to MPEG-1 Layer II
// (WAVE_FORMAT_MPEG); audio that Layer II cannot carry (rates other than 32, 44.1 and 48 kHz)
// stays PCM.
#pragma once
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "peers/asf_writer/asf_file.h"
#include "peers/codec/layer2_stream.h"
#include "peers/codec/mpeg4_rgb_encoder.h"
#include "peers/dshow_base/file_sink.h"
#include "peers/dshow_base/com_ptr.h"
#include "peers/dshow_base/filter.h"
#include "peers/dshow_base/pin.h"
#include "platform/dshow_asf.h"

class AsfWriterFilter;

// What the profile says about one stream.
struct AsfProfileStream {
  bool video = false;
  WORD number = 0;
  DWORD bitrate = 0;
  // Video: size and frame time. Audio: channels, rate, bits.
  LONG width = 0, height = 0;
  REFERENCE_TIME frameTime = 0;
  WORD channels = 0, bitsPerSample = 0;
  DWORD samplesPerSec = 0;
};

class AsfInputPin : public dsb::InputPin {
 public:
  AsfInputPin(AsfWriterFilter* filter, const std::wstring& name, const AsfProfileStream& stream);

  HRESULT CheckMediaType(const AM_MEDIA_TYPE& mt) override;
  HRESULT GetMediaType(int index, AM_MEDIA_TYPE* mt) override;

  const AsfProfileStream& Stream() const { return stream_; }
  // The stream this pin writes, from its connection; set while stopped, before a run.
  HRESULT Describe(AsfStreamSpec* spec);
  void SetStreamIndex(size_t index) { index_ = index; }
  long Samples() const { return samples_; }
  long Dropped() const { return dropped_; }
  long Repeated() const { return repeated_; }
  // Writes what the encoder still holds (the last audio frame); at the end of a run.
  void FinishStream();

 protected:
  HRESULT Active() override;
  HRESULT OnReceive(IMediaSample* sample) override;
  HRESULT OnEndOfStream() override;

 private:
  HRESULT ReceiveVideo(IMediaSample* sample, const BYTE* data, long length);
  HRESULT ReceiveAudio(IMediaSample* sample, const BYTE* data, long length);

  AsfWriterFilter* owner_;
  AsfProfileStream stream_;
  size_t index_ = 0;
  HRESULT WriteAudioFrames();

  // Streaming state (the streaming thread only; set up by Describe, reset by Active).
  mpeg4::RgbEncoder video_;
  mpeg::Layer2Stream audio_;
  bool compress_audio_ = false;
  bool have_frame_ = false;
  std::vector<uint8_t> coded_;
  std::vector<mpeg::Layer2Frame> audio_frames_;
  REFERENCE_TIME next_ = 0;
  std::atomic<long> samples_{0}, dropped_{0}, repeated_{0};
};

class AsfWriterFilter : public dsb::Filter,
                        public IConfigAsfWriter,
                        public IFileSinkFilter2,
                        public IAMFilterMiscFlags {
 public:
  AsfWriterFilter();
  ~AsfWriterFilter() override;
  static HRESULT Create(IUnknown** object);

  DSB_FILTER_UNKNOWN

  int PinCount() override { return static_cast<int>(pins_.size()); }
  dsb::Pin* PinAt(int index) override;

  // IConfigAsfWriter
  STDMETHODIMP ConfigureFilterUsingProfileId(DWORD profileId) override;
  STDMETHODIMP GetCurrentProfileId(DWORD* profileId) override;
  STDMETHODIMP ConfigureFilterUsingProfileGuid(REFGUID profile) override;
  STDMETHODIMP GetCurrentProfileGuid(GUID* profile) override;
  STDMETHODIMP ConfigureFilterUsingProfile(IWMProfile* profile) override;
  STDMETHODIMP GetCurrentProfile(IWMProfile** profile) override;
  STDMETHODIMP SetIndexMode(BOOL indexFile) override;
  STDMETHODIMP GetIndexMode(BOOL* indexFile) override;
  // IFileSinkFilter
  STDMETHODIMP SetFileName(LPCOLESTR name, const AM_MEDIA_TYPE* mt) override;
  STDMETHODIMP GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* mt) override;
  // IFileSinkFilter2
  STDMETHODIMP SetMode(DWORD flags) override;
  STDMETHODIMP GetMode(DWORD* flags) override;
  // IAMFilterMiscFlags: a renderer, so the graph waits for its EC_COMPLETE.
  STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

  AsfFile& File() { return file_; }
  // An input reached its end of stream; the last one completes the run.
  void InputEnded();
  // Writing failed: tell the graph once per run.
  void WriteFailed(HRESULT hr);

 protected:
  HRESULT QueryExtra(REFIID iid, void** out) override;
  HRESULT OnStreamStart() override;
  void OnStreamStop() override;
  HRESULT OnRun(REFERENCE_TIME start) override;

 private:
  void CompleteIfEnded();

  AsfFile file_;
  std::vector<std::unique_ptr<AsfInputPin>> pins_;
  // Pins of an earlier profile: kept until the filter goes, as callers may still hold them.
  std::vector<std::unique_ptr<AsfInputPin>> retired_;
  dsb::ComPtr<IWMProfile> profile_;
  dsb::SinkFileName sink_;  // name and type given with SetFileName; guarded by the filter lock
  DWORD mode_ = 0;
  BOOL index_ = TRUE;
  std::atomic<int> inputs_{0}, ended_{0};
  std::atomic<bool> completed_{false}, failed_{false};
};
