// Helpers of the DirectShow shell tests: COM on the test thread, the trace lines written during
// a test, and filters registered in the test prefix under friendly names of our own.
#pragma once
#include <string>
#include <vector>

#include "recorder/engine/com_ptr.h"
#include "recorder/engine/graph_set.h"
#include "ui/trace.h"

class ComApartment {
 public:
  ComApartment() { ok_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)); }
  ~ComApartment() {
    if (ok_) CoUninitialize();
  }

 private:
  bool ok_ = false;
};

class TraceLines {
 public:
  TraceLines() { SetTraceSink([this](const std::string& line) { lines.push_back(line); }); }
  ~TraceLines() { SetTraceSink(nullptr); }
  void Clear() { lines.clear(); }
  bool Has(const std::string& line) const {
    for (const auto& l : lines)
      if (l == line) return true;
    return false;
  }
  std::vector<std::string> lines;
};

// "0x..." as the trace writes a pointer.
inline std::string Hex(const void* p) {
  char text[32];
  snprintf(text, sizeof text, "0x%llx",
           static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(p)));
  return text;
}

// One friendly name registered with the filter mapper in a device category, pointing at an
// existing filter's class id; unregistered again by the destructor.
class RegisteredFilter {
 public:
  RegisteredFilter(const GUID& category, const wchar_t* name, const CLSID& clsid,
                   const std::wstring& instance)
      : category_(category), clsid_(clsid), instance_(instance) {
    ComPtr<IFilterMapper2> mapper;
    if (FAILED(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IFilterMapper2, mapper.outVoid())))
      return;
    REGFILTER2 info = {};
    info.dwVersion = 1;
    info.dwMerit = MERIT_DO_NOT_USE;
    info.cPins = 0;
    info.rgPins = nullptr;
    registered_ = SUCCEEDED(
        mapper->RegisterFilter(clsid_, name, nullptr, &category_, instance_.c_str(), &info));
  }
  ~RegisteredFilter() {
    if (!registered_) return;
    ComPtr<IFilterMapper2> mapper;
    if (SUCCEEDED(CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IFilterMapper2, mapper.outVoid())))
      mapper->UnregisterFilter(&category_, instance_.c_str(), clsid_);
  }
  RegisteredFilter(const RegisteredFilter&) = delete;
  RegisteredFilter& operator=(const RegisteredFilter&) = delete;
  bool registered() const { return registered_; }

 private:
  GUID category_;
  CLSID clsid_;
  std::wstring instance_;
  bool registered_ = false;
};

// The class id of a filter object.
inline CLSID ClassOf(IBaseFilter* filter) {
  CLSID clsid = GUID_NULL;
  if (filter) filter->GetClassID(&clsid);
  return clsid;
}

// Names of the filters in a graph.
inline std::vector<std::wstring> GraphFilterNames(IFilterGraph* graph) {
  std::vector<std::wstring> names;
  ComPtr<IEnumFilters> filters;
  if (!graph || FAILED(graph->EnumFilters(filters.out()))) return names;
  for (;;) {
    ComPtr<IBaseFilter> filter;
    if (filters->Next(1, filter.out(), nullptr) != S_OK) break;
    FILTER_INFO info;
    if (FAILED(filter->QueryFilterInfo(&info))) continue;
    if (info.pGraph) info.pGraph->Release();
    names.push_back(info.achName);
  }
  return names;
}
