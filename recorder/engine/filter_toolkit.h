// Finding filters by friendly name in a device category, pins by name and direction, listing
// names, creating filters by class id, and the diagnostic trace lines all of these write.
#pragma once
#include <string>
#include <vector>

#include "recorder/engine/graph_set.h"

enum PinDirection { kPinInput = 0, kPinOutput = 1 };

// A name table filled by a listing. It grows with what it lists: a device category or filter
// with more than ten names loses none of them. Each name holds at most 255 ANSI characters.
struct NameTable {
  std::vector<std::string> names;
  int count() const { return static_cast<int>(names.size()); }
};

extern NameTable g_inputPinNames;
extern NameTable g_outputPinNames;
extern NameTable g_deviceNames;

// Filters: the caller receives its own reference (null when nothing was found). Names are ANSI
// and compared exactly (case and blanks count).
IBaseFilter* FindFilter(REFCLSID category, const char* name);
// Also adds the filter to m_pGB under its name; a filter that cannot be added is still returned.
IBaseFilter* FindAndAddFilter(REFCLSID category, const char* name);
// As FindFilter, tracing every other name seen.
IBaseFilter* FindFilterListing(REFCLSID category, const char* name);
// Fills g_deviceNames; the status of the last enumerator call.
HRESULT ListDeviceNames(REFCLSID category);

// Pins: the caller receives its own reference.
IPin* GetPin(IBaseFilter* filter, PinDirection direction, const char* name);
// Fills g_inputPinNames or g_outputPinNames.
HRESULT ListPinNames(IBaseFilter* filter, PinDirection direction);
HRESULT CountTotalPins(IBaseFilter* filter, ULONG* pins);
HRESULT SurveyPins(IBaseFilter* filter);

void TracePin(const char* variable, IPin* pin);
void TraceGraphFilters(IFilterGraph* graph);

// Creates an in-process filter; *filter is null on failure.
HRESULT CreateFilter(REFCLSID clsid, IBaseFilter** filter);

// Pointer bits for the trace's "0x%llx" (the same on 32- and 64-bit builds).
inline unsigned long long PointerBits(const void* p) {
  return static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(p));
}
// ANSI text of a UTF-16 name, at most 255 characters.
std::string AnsiName(const wchar_t* wide);
