// "AVI Mux" registered for CLSID_AviDest in our prefix, in place of Wine's, which takes no
// audio (only video), reconnects and crashes when its interleaving mode is set after inputs
// are connected, and keeps file offsets in 32-bit signed integers. Inputs "Input 01",
// "Input 02", ... (a free one is added after each connection) take video (FORMAT_VideoInfo
// with a frame time) and audio (FORMAT_WaveFormatEx); the output "AVI Out" writes an
// OpenDML AVI through the IStream of the pin it is connected to (the file writer). Chunks are
// written as they arrive; the index and the final headers when the graph stops.
// IModuleConfig: the audio bit rate (kAudioParamBitrate, bit/s; 0, the default, writes PCM as
// it comes): PCM that Layer II can carry is then written as MPEG-1 Layer II (WAVE_FORMAT_MPEG)
// at that rate, its gaps filled with coded silence.
#pragma once
#include <memory>
#include <mutex>
#include <vector>

#include "peers/avi_mux/avi_writer.h"
#include "peers/codec/layer2_stream.h"
#include "peers/dshow_base/filter.h"
#include "peers/dshow_base/pin.h"
#include "peers/mpeg/module_config_impl.h"

class AviMuxFilter;

class MuxInputPin : public dsb::InputPin {
 public:
  MuxInputPin(AviMuxFilter* filter, const wchar_t* name, int index);
  HRESULT CheckMediaType(const AM_MEDIA_TYPE& mt) override;
  int Index() const { return index_; }

 protected:
  HRESULT CompleteConnect(IPin* peer) override;
  HRESULT OnReceive(IMediaSample* sample) override;
  HRESULT OnEndOfStream() override;

 private:
  AviMuxFilter* owner_;
  int index_;
};

class MuxOutputPin : public dsb::OutputPin {
 public:
  explicit MuxOutputPin(AviMuxFilter* filter);
  HRESULT CheckMediaType(const AM_MEDIA_TYPE& mt) override;
  HRESULT GetMediaType(int index, AM_MEDIA_TYPE* mt) override;

 protected:
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
};

class AviMuxFilter : public dsb::Filter,
                     public IConfigAviMux,
                     public IConfigInterleaving,
                     public ModuleConfigImpl {
 public:
  AviMuxFilter();
  ~AviMuxFilter() override;
  static HRESULT Create(IUnknown** object);

  DSB_FILTER_UNKNOWN
  STDMETHODIMP GetClassID(CLSID* clsid) override { return dsb::Filter::GetClassID(clsid); }

  // "AVI Out", then the inputs.
  int PinCount() override;
  dsb::Pin* PinAt(int index) override;

  // IConfigAviMux: kept and reported; every stream is written as it arrives.
  STDMETHODIMP SetMasterStream(LONG stream) override;
  STDMETHODIMP GetMasterStream(LONG* stream) override;
  STDMETHODIMP SetOutputCompatibilityIndex(BOOL old_index) override;
  STDMETHODIMP GetOutputCompatibilityIndex(BOOL* old_index) override;
  // IConfigInterleaving: any mode and time is taken at any moment (nothing is reconnected).
  STDMETHODIMP put_Mode(InterleavingMode mode) override;
  STDMETHODIMP get_Mode(InterleavingMode* mode) override;
  STDMETHODIMP put_Interleaving(const REFERENCE_TIME* interleave, const REFERENCE_TIME* preroll) override;
  STDMETHODIMP get_Interleaving(REFERENCE_TIME* interleave, REFERENCE_TIME* preroll) override;

  // From the inputs.
  void InputConnected();
  HRESULT Receive(MuxInputPin* pin, IMediaSample* sample);
  void InputEnded(MuxInputPin* pin);

 protected:
  HRESULT QueryExtra(REFIID iid, void** out) override;
  HRESULT OnStreamStart() override;
  void OnStreamStop() override;

 private:
  class StreamSink;
  // PCM of one input coded to Layer II on its way into the file.
  struct AudioCoder {
    mpeg::Layer2Stream stream;
    uint32_t block_align = 0, avg_bytes = 0, bits = 16;  // of the PCM
    uint64_t pcm_bytes = 0;                   // PCM coded so far, silence included
    std::vector<mpeg::Layer2Frame> frames;
    std::vector<uint8_t> chunk;
  };
  HRESULT StartFile();
  void FinishFile();
  // Where the first video stream written ends; -1 with none. Under write_mutex_.
  REFERENCE_TIME PictureEnd() const;
  // Codes PCM (and the silence of a gap before it) and writes the frames it completes.
  bool AddCodedAudio(int stream, AudioCoder& coder, const uint8_t* pcm, uint64_t bytes, uint64_t gap);
  bool WriteCodedFrames(int stream, AudioCoder& coder);

  MuxOutputPin output_;
  std::vector<std::unique_ptr<MuxInputPin>> inputs_;  // never shrinks; guarded by the filter lock

  // Configuration, guarded by the filter lock.
  LONG master_stream_ = -1;
  BOOL compatibility_index_ = TRUE;
  InterleavingMode mode_ = INTERLEAVE_CAPTURE;
  REFERENCE_TIME interleave_ = 10000000, preroll_ = 0;

  // The file being written, guarded by write_mutex_ (streaming threads and Stop).
  std::mutex write_mutex_;
  std::unique_ptr<StreamSink> sink_;
  std::unique_ptr<avi::Writer> writer_;
  std::vector<int> stream_of_input_;  // writer stream per input index, -1 if not connected
  std::vector<std::unique_ptr<AudioCoder>> coders_;  // per input index; null: written as it comes
  std::vector<bool> ended_;
  bool reported_full_ = false, reported_error_ = false;
};
