// "WAV Dest": writes the audio it receives on its input pin "In" into a WAV file named
// through IFileSinkFilter. The file is created when the graph starts streaming and its header
// sizes are completed at end of stream or when the graph stops.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "peers/dshow_base/filter.h"
#include "peers/dshow_base/pin.h"

// {FC9110A8-A32E-4DF5-8BD2-6025BEFB5C5B}
extern const CLSID CLSID_TavloWavDest;

class WavDestFilter;

class WavDestInputPin : public dsb::InputPin {
 public:
  explicit WavDestInputPin(WavDestFilter* filter);
  // Any wave format (PCM or not) with a complete format block.
  HRESULT CheckMediaType(const AM_MEDIA_TYPE& mt) override;

 protected:
  HRESULT OnReceive(IMediaSample* sample) override;
  HRESULT OnEndOfStream() override;

 private:
  WavDestFilter* owner_;
};

class WavDestFilter : public dsb::Filter, public IFileSinkFilter2 {
 public:
  WavDestFilter();
  ~WavDestFilter() override;
  static HRESULT Create(IUnknown** object);

  DSB_FILTER_UNKNOWN

  int PinCount() override { return 1; }
  dsb::Pin* PinAt(int index) override { return index == 0 ? &input_ : nullptr; }

  // IFileSinkFilter / IFileSinkFilter2. The only mode is AM_FILE_OVERWRITE (or none): a
  // WAV file is always written anew.
  STDMETHODIMP SetFileName(LPCOLESTR name, const AM_MEDIA_TYPE* mt) override;
  STDMETHODIMP GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* mt) override;
  STDMETHODIMP SetMode(DWORD flags) override;
  STDMETHODIMP GetMode(DWORD* flags) override;

  // Streaming thread: appends audio; finishes the file at end of stream.
  HRESULT Write(IMediaSample* sample);
  void EndOfStream();

 protected:
  HRESULT QueryExtra(REFIID iid, void** out) override;
  HRESULT OnStreamStart() override;
  void OnStreamStop() override;

 private:
  HRESULT OpenFile();
  // Writes the final sizes and closes the file; reports what was written.
  void FinishFile();
  HRESULT WriteAt(uint64_t offset, const void* data, DWORD bytes);

  std::wstring file_name_;  // guarded by the filter lock
  DWORD mode_ = 0;
  WavDestInputPin input_;

  std::mutex file_mutex_;  // the file, between the streaming thread and Stop
  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::vector<uint8_t> fmt_;
  uint64_t data_bytes_ = 0;
  uint64_t max_data_bytes_ = 0;
  bool full_ = false;
  bool failed_ = false;
};
