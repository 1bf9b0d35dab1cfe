// "MainConcept Sink Filter": writes the program stream arriving on "Input" to the file named
// with IFileSinkFilter. IModuleConfig's write mode decides what happens to a file that exists
// when the graph starts: 0 replace it (the default), 1 refuse it when it holds data, 2 append
// to it so that a resumed recording keeps its earlier segments and continues their timeline.
// The file is open only while the graph streams, shared for reading. A file the mode refuses
// (or one that cannot be opened) does not fail the state change, because Wine's graph then
// leaves the other filters paused and never finishes releasing them: the sink reports
// EC_ERRORABORT instead, leaves the file as it was and discards the stream.
#pragma once
#include <mutex>
#include <string>

#include "peers/dshow_base/filter.h"
#include "peers/dshow_base/pin.h"
#include "peers/mpeg/module_config_impl.h"
#include "peers/mpeg/sink_file.h"

// {5C1E3B45-7A0D-4C55-9E3B-2A6F0D7C8E11}
extern const CLSID CLSID_StandInMpegSink;

class SinkFilter;

class SinkInputPin : public dsb::InputPin {
 public:
  explicit SinkInputPin(SinkFilter* filter);
  HRESULT CheckMediaType(const AM_MEDIA_TYPE& mt) override;

 protected:
  HRESULT OnReceive(IMediaSample* sample) override;
  HRESULT OnEndOfStream() override;

 private:
  SinkFilter* owner_;
};

class SinkFilter : public dsb::Filter,
                   public IFileSinkFilter2,
                   public IAMFilterMiscFlags,
                   public ModuleConfigImpl {
 public:
  SinkFilter();
  static HRESULT Create(IUnknown** object);

  DSB_FILTER_UNKNOWN
  STDMETHODIMP GetClassID(CLSID* clsid) override { return dsb::Filter::GetClassID(clsid); }

  int PinCount() override { return 1; }
  dsb::Pin* PinAt(int index) override { return index == 0 ? &pin_ : nullptr; }

  // IFileSinkFilter: the name must be one the filter can create or open for writing.
  STDMETHODIMP SetFileName(LPCOLESTR name, const AM_MEDIA_TYPE* mt) override;
  STDMETHODIMP GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* mt) override;
  // IFileSinkFilter2: the flags are kept and reported; the write mode parameter decides.
  STDMETHODIMP SetMode(DWORD flags) override;
  STDMETHODIMP GetMode(DWORD* flags) override;
  // IAMFilterMiscFlags: a renderer, so the graph waits for its EC_COMPLETE.
  STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

  HRESULT Write(IMediaSample* sample);

 protected:
  HRESULT QueryExtra(REFIID iid, void** out) override;
  HRESULT OnStreamStart() override;
  void OnStreamStop() override;

 private:
  SinkInputPin pin_;
  std::wstring name_;  // guarded by the filter lock
  DWORD flags_ = 0;
  std::mutex file_lock_;
  SinkFile file_;
  bool refused_ = false;  // this run writes nothing (guarded by file_lock_)
};
