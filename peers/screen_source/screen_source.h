// "URevazaDarture": the screen-capture source. It captures the registry's rectangle with GDI
// at the registry's frame rate and delivers timestamped RGB24 (or RGB32, or planar YUV to the
// encoders that ask for it) frames from its output pin "Capture", paced to the graph clock on a
// steady schedule of frame slots. A grab that falls up to ten slots behind catches up with grabs
// back to back; slots further back, and frames the encoder's queue has no room for, are dropped
// and counted, never queued late.
#pragma once
#include <atomic>
#include <mutex>

#include "peers/dshow_base/duration_figure.h"
#include "peers/dshow_base/filter.h"
#include "peers/dshow_base/source_pin.h"
#include "peers/dshow_base/stream_end.h"
#include "peers/screen_source/capture_config.h"
#include "peers/screen_source/screen_grabber.h"

// {B45D09F6-C696-469A-8011-537F7FC99310}
extern const CLSID CLSID_URevazaDarture;

class ScreenSourceFilter;

class CapturePin : public dsb::SourcePin,
                   public IAMStreamConfig,
                   public IKsPropertySet,
                   public IAMPushSource,
                   public IAMDroppedFrames {
 public:
  explicit CapturePin(ScreenSourceFilter* filter);
  ~CapturePin() override;

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override { return Pin::QueryInterface(iid, out); }
  STDMETHODIMP_(ULONG) AddRef() override { return Pin::AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return Pin::Release(); }

  // IPin: the configuration is read afresh for each connection.
  STDMETHODIMP Connect(IPin* receiver, const AM_MEDIA_TYPE* mt) override;

  HRESULT CheckMediaType(const AM_MEDIA_TYPE& mt) override;
  HRESULT GetMediaType(int index, AM_MEDIA_TYPE* mt) override;
  int MediaTypeVersion() override { return type_version_; }

  // IAMStreamConfig
  STDMETHODIMP SetFormat(AM_MEDIA_TYPE* mt) override;
  STDMETHODIMP GetFormat(AM_MEDIA_TYPE** mt) override;
  STDMETHODIMP GetNumberOfCapabilities(int* count, int* size) override;
  STDMETHODIMP GetStreamCaps(int index, AM_MEDIA_TYPE** mt, BYTE* caps) override;
  // IKsPropertySet: the pin category is PIN_CATEGORY_CAPTURE.
  STDMETHODIMP Set(REFGUID set, DWORD id, LPVOID instance, DWORD instance_size, LPVOID data,
                   DWORD size) override;
  STDMETHODIMP Get(REFGUID set, DWORD id, LPVOID instance, DWORD instance_size, LPVOID data,
                   DWORD size, DWORD* returned) override;
  STDMETHODIMP QuerySupported(REFGUID set, DWORD id, DWORD* support) override;
  // IAMLatency / IAMPushSource
  STDMETHODIMP GetLatency(REFERENCE_TIME* latency) override;
  STDMETHODIMP GetPushSourceFlags(ULONG* flags) override;
  STDMETHODIMP SetPushSourceFlags(ULONG flags) override;
  STDMETHODIMP SetStreamOffset(REFERENCE_TIME offset) override;
  STDMETHODIMP GetStreamOffset(REFERENCE_TIME* offset) override;
  STDMETHODIMP GetMaxStreamOffset(REFERENCE_TIME* offset) override;
  STDMETHODIMP SetMaxStreamOffset(REFERENCE_TIME offset) override;
  // IAMDroppedFrames: frames dropped and delivered in the current (or last) run.
  STDMETHODIMP GetNumDropped(long* dropped) override;
  STDMETHODIMP GetNumNotDropped(long* delivered) override;
  STDMETHODIMP GetDroppedInfo(long size, long* frames, long* copied) override;
  STDMETHODIMP GetAverageFrameSize(long* size) override;

  // Stream start (stopped -> paused): reads the configuration for the run, starts the
  // producer, which waits for Run.
  HRESULT Active() override;
  // Called by the filter: running -> paused (returns with nothing in flight downstream),
  // paused -> running (resynchronise to the stream time), and after stopping (figures).
  // paused_at: the stream time of the pause (-1 when unknown).
  void PauseRunning(REFERENCE_TIME paused_at);
  void ResumeRunning();
  void StopStream();
  // Where the frames delivered in this run end, once paused (IStreamEnd).
  HRESULT StreamEnd(REFERENCE_TIME* end) const;

 protected:
  HRESULT QueryExtra(REFIID iid, void** out) override;
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
  HRESULT Produce() override;
  void OnThreadStart() override;
  void OnThreadStop() override;

 private:
  // The types offered for config: RGB24, RGB32 and, for even sizes, planar YUV (IYUV); a
  // format set with SetFormat first.
  static int TypeCount(const CaptureConfig& config);
  HRESULT MakeType(const CaptureConfig& config, int index, AM_MEDIA_TYPE* mt) const;
  void StartStream(const CaptureConfig& config);
  long TotalDropped();
  REFERENCE_TIME SlotStart(int64_t frame) const;
  bool WaitForRunning();
  // Captures and queues the frame of slot next_frame_ (or counts it dropped).
  HRESULT CaptureFrame();
  // Queues the last grab as the frame of slot next_frame_: S_OK, S_FALSE when the queue is
  // full, or the failure. Under producing_.
  HRESULT QueueFrame();

  ScreenSourceFilter* owner_;
  std::atomic<int> type_version_{1};
  std::atomic<int> preferred_bits_{0};  // 0: no preference; 24, 32 or 12 (IYUV) after SetFormat

  // Streaming state: written by StartStream before the producer starts, read by it.
  CaptureConfig stream_config_;
  int bits_per_pixel_ = 24;
  uint32_t image_size_ = 0;
  ScreenGrabber grabber_;
  int64_t next_frame_ = 0;
  std::atomic<bool> resync_{true};
  HANDLE run_event_;  // manual reset: set while running
  std::mutex producing_;  // held while a frame is captured and queued
  std::atomic<long> dropped_late_{0};  // slots too far back when the producer got to them
  std::atomic<long> dropped_busy_{0};  // no free buffer or a full queue
  std::atomic<long> captured_{0};
  dsb::DurationFigure grab_time_;  // grab, conversion and queueing of a frame
  dsb::DurationFigure lateness_;   // how long after its slot began a frame's grab started
  REFERENCE_TIME delivered_end_ = 0;  // the end of the last frame queued (the producer's)
  std::atomic<REFERENCE_TIME> ended_at_{-1};  // delivered_end_ when paused; -1 while running

  ULONG push_flags_ = 0;
  REFERENCE_TIME stream_offset_ = 0;
  REFERENCE_TIME max_stream_offset_ = 0;
};

class ScreenSourceFilter : public dsb::Filter, public IAMFilterMiscFlags, public dsb::IStreamEnd {
 public:
  ScreenSourceFilter();
  ~ScreenSourceFilter() override;
  static HRESULT Create(IUnknown** object);

  DSB_FILTER_UNKNOWN

  int PinCount() override { return 1; }
  dsb::Pin* PinAt(int index) override { return index == 0 ? &pin_ : nullptr; }

  // Adding the filter to a graph reads the configuration.
  STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
  STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_SOURCE; }
  STDMETHODIMP GetStreamEnd(REFERENCE_TIME* end) override { return pin_.StreamEnd(end); }

  // Reads the registry; remembers and returns the result.
  CaptureConfig RefreshConfig();
  CaptureConfig Config();
  // Reads the registry for a run and reconciles it with the connected format.
  CaptureConfig ConfigForRun();

 protected:
  HRESULT QueryExtra(REFIID iid, void** out) override;
  bool IsLive() const override { return true; }
  void OnStreamStop() override;
  HRESULT OnRun(REFERENCE_TIME start) override;
  void OnPause() override;

 private:
  CaptureConfig config_;  // guarded by the filter lock
  CapturePin pin_;
};
