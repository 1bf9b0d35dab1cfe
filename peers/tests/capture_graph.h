// A recording graph as the recorder builds it for AVI: the screen source found by its friendly
// name, AVI Mux and the file writer created by class id, mux -> writer connected first.
#pragma once
#include <string>

#include "peers/dshow_base/com_ptr.h"
#include "peers/dshow_base/dshow.h"

// Finds a filter of a device category by its exact friendly name.
HRESULT FindFilterByName(const GUID& category, const wchar_t* name, IBaseFilter** filter);
// Finds a pin by exact name and direction.
HRESULT FindPinByName(IBaseFilter* filter, PIN_DIRECTION direction, const wchar_t* name, IPin** pin);

// The first unconnected pin of a direction.
HRESULT FirstFreePin(IBaseFilter* filter, PIN_DIRECTION direction, IPin** pin);

// The five values of the capture source's key (HKEY_LOCAL_MACHINE).
bool WriteCaptureRegion(int left, int top, int right, int bottom, int frame_rate);

// Keeps the capture source's registry values of before the test and puts them back.
class CaptureRegionBackup {
 public:
  CaptureRegionBackup();
  ~CaptureRegionBackup();

 private:
  bool existed_ = false;
  DWORD values_[5] = {};
  bool present_[5] = {};
};

struct CaptureGraph {
  dsb::ComPtr<IGraphBuilder> graph;
  dsb::ComPtr<IMediaControl> control;
  dsb::ComPtr<IBaseFilter> source, mux, writer;
  dsb::ComPtr<IPin> capture;

  // Builds and connects the graph writing to file. *step names what failed.
  HRESULT Build(const std::wstring& file, const char** step);
  // Asks the capture pin for 24- or 32-bit frames through IAMStreamConfig (a connected pin
  // reconnects).
  HRESULT SetCaptureFormat(int bits);
  HRESULT SetFile(const std::wstring& file);
  HRESULT Run();
  HRESULT Stop();
  // The source's figures for the current or last run.
  long Delivered();
  long Dropped();
  // The connected format of the capture pin.
  HRESULT Format(int* width, int* height, int* bits, REFERENCE_TIME* frame_time);
};
