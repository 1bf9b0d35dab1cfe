// The file writer registered for CLSID_FileWriter in our prefix: one input pin "in" that
// takes any stream through IMemInputPin and, for the AVI multiplexer, through IStream.
// The multiplexer finishes its index after the writer was stopped, so the file stays open
// until the filter is released (or a new file name or a new run replaces it).
#pragma once
#include <atomic>

#include "peers/dshow_base/file_sink.h"
#include "peers/dshow_base/filter.h"
#include "peers/dshow_base/pin.h"
#include "peers/file_writer/output_file.h"

class FileWriterFilter;

class FileWriterPin : public dsb::InputPin, public IStream {
 public:
  FileWriterPin(FileWriterFilter* filter, OutputFile* file);

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override { return Pin::QueryInterface(iid, out); }
  STDMETHODIMP_(ULONG) AddRef() override { return Pin::AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return Pin::Release(); }

  HRESULT CheckMediaType(const AM_MEDIA_TYPE& mt) override;

  // ISequentialStream
  STDMETHODIMP Read(void* data, ULONG size, ULONG* read) override;
  STDMETHODIMP Write(const void* data, ULONG size, ULONG* written) override;
  // IStream
  STDMETHODIMP Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override;
  STDMETHODIMP SetSize(ULARGE_INTEGER size) override;
  STDMETHODIMP CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override;
  STDMETHODIMP Commit(DWORD flags) override;
  STDMETHODIMP Revert() override { return E_NOTIMPL; }
  STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
  STDMETHODIMP Stat(STATSTG* stat, DWORD flags) override;
  STDMETHODIMP Clone(IStream**) override { return E_NOTIMPL; }

 protected:
  HRESULT QueryExtra(REFIID iid, void** out) override;
  HRESULT OnReceive(IMediaSample* sample) override;
  HRESULT OnEndOfStream() override;

 private:
  FileWriterFilter* owner_;
  OutputFile* file_;
};

class FileWriterFilter : public dsb::Filter, public IFileSinkFilter2, public IAMFilterMiscFlags {
 public:
  FileWriterFilter();
  ~FileWriterFilter() override;
  static HRESULT Create(IUnknown** object);

  DSB_FILTER_UNKNOWN

  int PinCount() override { return 1; }
  dsb::Pin* PinAt(int index) override { return index == 0 ? &pin_ : nullptr; }

  // IFileSinkFilter
  STDMETHODIMP SetFileName(LPCOLESTR name, const AM_MEDIA_TYPE* mt) override;
  STDMETHODIMP GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* mt) override;
  // IFileSinkFilter2
  STDMETHODIMP SetMode(DWORD flags) override;
  STDMETHODIMP GetMode(DWORD* flags) override;
  // IAMFilterMiscFlags: a renderer, so the graph waits for its EC_COMPLETE.
  STDMETHODIMP_(ULONG) GetMiscFlags() override { return AM_FILTER_MISC_FLAGS_IS_RENDERER; }

  // A write's result: the first failed one is reported to the graph (EC_ERRORABORT with its
  // error), so that the recording ends and says why.
  HRESULT Reported(HRESULT hr);

 protected:
  HRESULT QueryExtra(REFIID iid, void** out) override;
  HRESULT OnStreamStart() override;

 private:
  OutputFile file_;
  FileWriterPin pin_;
  dsb::SinkFileName sink_;     // name and type given with SetFileName; guarded by the filter lock
  DWORD mode_ = 0;
  std::atomic<bool> reported_failure_{false};  // cleared when a run starts
};
