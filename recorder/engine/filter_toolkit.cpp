/*
 * Finds DirectShow filters by friendly name through the system device enumerator and pins by name
 * and direction, fills three shared name tables, and writes trace lines as it goes. ForEachDevice
 * and ForEachPin walk an enumerator and call a visitor that returns true to stop; each finder's
 * visitor keeps the object it stops on. FindAndAddFilter also adds its filter to the graph in
 * g_graphSet.
 */
#include "recorder/engine/filter_toolkit.h"

#include "recorder/engine/com_ptr.h"
#include "ui/trace.h"

// Each table holds only the last listing: ListPinNames (by direction) and ListDeviceNames clear
// theirs before filling it.
NameTable g_inputPinNames;
NameTable g_outputPinNames;
NameTable g_deviceNames;

namespace {

constexpr size_t kNameTableWidth = 255;  // ANSI characters of one table entry

std::string TableEntry(const std::string& name) { return name.substr(0, kNameTableWidth); }

// Reads the moniker's property bag; false when binding or reading fails or the value is not a
// non-null BSTR. VariantClear frees the string on every path after VariantInit.
bool ReadFriendlyName(IMoniker* moniker, std::string& name) {
  ComPtr<IPropertyBag> bag;
  if (FAILED(moniker->BindToStorage(nullptr, nullptr, IID_IPropertyBag, bag.outVoid())))
    return false;
  VARIANT value;
  VariantInit(&value);
  bool ok = SUCCEEDED(bag->Read(L"FriendlyName", &value, nullptr)) && value.vt == VT_BSTR &&
            value.bstrVal;
  if (ok) name = AnsiName(value.bstrVal);
  VariantClear(&value);
  return ok;
}

// Visits the devices of a category whose friendly name can be read, one moniker at a time, until
// visit returns true. The status of the last enumerator call. A missing device enumerator or an
// empty category (S_FALSE) visits nothing.
template <class Visit>
HRESULT ForEachDevice(REFCLSID category, Visit visit) {
  ComPtr<ICreateDevEnum> devices;
  HRESULT hr = CoCreateInstance(CLSID_SystemDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                                IID_ICreateDevEnum, devices.outVoid());
  if (FAILED(hr)) return hr;
  ComPtr<IEnumMoniker> monikers;
  hr = devices->CreateClassEnumerator(category, monikers.out(), 0);
  if (hr != S_OK || !monikers) return hr;
  for (;;) {
    ComPtr<IMoniker> moniker;
    hr = monikers->Next(1, moniker.out(), nullptr);
    if (hr != S_OK) return hr;
    std::string name;
    // The moniker is released at the end of each turn, so a visitor that wants the device must
    // bind it; a device whose name cannot be read is skipped.
    if (ReadFriendlyName(moniker.get(), name) && visit(moniker.get(), name)) return hr;
  }
}

IBaseFilter* BindFilter(IMoniker* moniker) {
  IBaseFilter* filter = nullptr;
  if (FAILED(moniker->BindToObject(nullptr, nullptr, IID_IBaseFilter,
                                   reinterpret_cast<void**>(&filter))))
    return nullptr;
  return filter;
}

// Visits the filter's pins of one direction whose information can be read, until visit returns
// true (the pin is then handed to the caller through *kept). Failure to enumerate is traced.
template <class Visit>
HRESULT ForEachPin(IBaseFilter* filter, PinDirection direction, Visit visit, IPin** kept) {
  ComPtr<IEnumPins> pins;
  HRESULT hr = filter->EnumPins(pins.out());
  if (FAILED(hr) || !pins) {
    Trace("\r\nCANNOT ENUMERATE PINS");
    return FAILED(hr) ? hr : E_FAIL;
  }
  pins->Reset();
  for (;;) {
    ComPtr<IPin> pin;
    if (pins->Next(1, pin.out(), nullptr) != S_OK) return S_OK;
    PIN_DIRECTION d;
    if (FAILED(pin->QueryDirection(&d)) || d != static_cast<PIN_DIRECTION>(direction)) continue;
    PIN_INFO info;
    if (FAILED(pin->QueryPinInfo(&info))) continue;
    info.achName[MAX_PIN_NAME - 1] = L'\0';
    // QueryPinInfo returns the owning filter with a reference added; it is released at once so the
    // loop holds none.
    if (info.pFilter) info.pFilter->Release();
    if (visit(AnsiName(info.achName))) {
      // detach hands the pin's reference to the caller; without kept the pin is released when the
      // loop turn ends.
      if (kept) *kept = pin.detach();
      return S_OK;
    }
  }
}

}  // namespace

// The first call's size counts the terminator, so 1 or less means an empty name or a failed
// conversion; the final resize drops the terminator. Text goes through the system ANSI code page.
std::string AnsiName(const wchar_t* wide) {
  if (!wide) return {};
  int size = WideCharToMultiByte(CP_ACP, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string ansi(size_t(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide, -1, &ansi[0], size, nullptr, nullptr);
  ansi.resize(size_t(size) - 1);
  return ansi;
}

// The first device whose name matches exactly and can be bound wins; later devices of the same
// name are never looked at.
IBaseFilter* FindFilter(REFCLSID category, const char* name) {
  if (!name) return nullptr;
  IBaseFilter* found = nullptr;
  ForEachDevice(category, [&](IMoniker* moniker, const std::string& seen) {
    if (seen != name) return false;
    found = BindFilter(moniker);
    return found != nullptr;  // a device that cannot be made does not end the search
  });
  return found;
}

IBaseFilter* FindAndAddFilter(REFCLSID category, const char* name) {
  if (!name) name = "";
  IBaseFilter* filter = FindFilter(category, name);
  if (filter)
    Trace("\r\n\r\nFOUND %s. filter=0x%llx", name, PointerBits(filter));
  else
    Trace("\r\nFailed to find %s filter", name);

  // A name that fails to convert, including one too long for the buffer, goes into the graph as an
  // empty name.
  wchar_t wide[261] = {};
  if (!MultiByteToWideChar(CP_ACP, 0, name, -1, wide, 261)) wide[0] = L'\0';
  wide[260] = L'\0';
  // Called without a filter too: the failure is traced and the caller decides.
  HRESULT hr = g_graphSet.m_pGB ? g_graphSet.m_pGB->AddFilter(filter, wide) : E_POINTER;
  if (SUCCEEDED(hr))
    Trace("\r\nAdd %s filter OK.  hr=0x%x", name, static_cast<unsigned>(hr));
  else
    Trace("\r\nFailed to add %s filter to graph!  hr=0x%x", name, static_cast<unsigned>(hr));
  return filter;
}

// Only names seen before the match are traced; enumeration stops at the matched device.
IBaseFilter* FindFilterListing(REFCLSID category, const char* name) {
  if (!name) name = "";
  IBaseFilter* found = nullptr;
  ForEachDevice(category, [&](IMoniker* moniker, const std::string& seen) {
    if (seen != name) {
      Trace("\r\n%s", seen.c_str());
      return false;
    }
    found = BindFilter(moniker);
    return found != nullptr;
  });
  Trace("\r\n\r\npFilter=0x%llx", PointerBits(found));
  return found;
}

HRESULT ListDeviceNames(REFCLSID category) {
  g_deviceNames.names.clear();
  // The visitor never stops the walk, so a full listing normally ends with S_FALSE from the
  // enumerator.
  HRESULT hr = ForEachDevice(category, [](IMoniker*, const std::string& seen) {
    g_deviceNames.names.push_back(TableEntry(seen));
    Trace("\r\n%s", g_deviceNames.names.back().c_str());
    return false;
  });
  Trace("\r\n\r\nFilters=%d", g_deviceNames.count());
  return hr;
}

// The requested name is traced before the null check; every pin name of the direction is traced
// until the first exact match.
IPin* GetPin(IBaseFilter* filter, PinDirection direction, const char* name) {
  if (!name) name = "";
  Trace("\r\n\r\nGet Pin %s", name);
  if (!filter) return nullptr;
  IPin* found = nullptr;
  ForEachPin(
      filter, direction,
      [&](const std::string& seen) {
        Trace("\r\n%s", seen.c_str());
        if (seen != name) return false;
        Trace(direction == kPinInput ? "\r\nFOUND INPUT PIN %s" : "\r\nFOUND OUTPUT PIN %s", name);
        return true;
      },
      &found);
  return found;
}

HRESULT ListPinNames(IBaseFilter* filter, PinDirection direction) {
  NameTable& table = direction == kPinInput ? g_inputPinNames : g_outputPinNames;
  table.names.clear();
  Trace(direction == kPinInput ? "\r\n\r\nEnum Input Pins" : "\r\n\r\nEnum Ouput Pins");
  // The table is already cleared, so a null filter leaves it empty.
  if (!filter) return E_NOINTERFACE;
  return ForEachPin(
      filter, direction,
      [&](const std::string& seen) {
        table.names.push_back(TableEntry(seen));
        Trace("\r\n%s", table.names.back().c_str());
        return false;
      },
      nullptr);
}

// Counts pins of both directions; *pins is zeroed before enumerating, so a failed enumeration
// leaves 0.
HRESULT CountTotalPins(IBaseFilter* filter, ULONG* pins) {
  if (!filter || !pins) {
    Trace("\r\nIn CountTotalPins hr = E_POINTER");
    return E_POINTER;
  }
  *pins = 0;
  ComPtr<IEnumPins> all;
  HRESULT hr = filter->EnumPins(all.out());
  if (FAILED(hr) || !all) return FAILED(hr) ? hr : E_FAIL;
  for (;;) {
    ComPtr<IPin> pin;
    if (all->Next(1, pin.out(), nullptr) != S_OK) return S_OK;
    ++*pins;
    Trace("\r\npulPins=0x%llx", PointerBits(pins));
  }
}

HRESULT SurveyPins(IBaseFilter* filter) {
  // The counter of the survey has never had a location, so the count is always reported as not
  // found; the listings below give the names.
  ULONG* const counter = nullptr;
  if (FAILED(CountTotalPins(filter, counter))) Trace("\r\nTOTAL PINS NOT FOUND");
  // Both listings run whatever the count gave; only the output listing's status is returned.
  ListPinNames(filter, kPinInput);
  return ListPinNames(filter, kPinOutput);
}

void TracePin(const char* variable, IPin* pin) {
  Trace("\r\n%s=0x%llx", variable ? variable : "", PointerBits(pin));
}

// QueryFilterInfo adds a reference to the graph, released at once; filters whose information
// cannot be read are skipped.
void TraceGraphFilters(IFilterGraph* graph) {
  if (!graph) return;
  ComPtr<IEnumFilters> filters;
  if (FAILED(graph->EnumFilters(filters.out())) || !filters) return;
  for (;;) {
    ComPtr<IBaseFilter> filter;
    if (filters->Next(1, filter.out(), nullptr) != S_OK) return;
    FILTER_INFO info;
    if (FAILED(filter->QueryFilterInfo(&info))) continue;
    info.achName[MAX_FILTER_NAME - 1] = L'\0';
    if (info.pGraph) info.pGraph->Release();
    Trace("\r\nFound Graph Filter Name = %s", AnsiName(info.achName).c_str());
  }
}

HRESULT CreateFilter(REFCLSID clsid, IBaseFilter** filter) {
  if (!filter) return E_POINTER;
  *filter = nullptr;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(filter));
  // *filter is nulled again so the caller never sees a value left by a failed creation; any
  // success code comes back as S_OK.
  if (FAILED(hr)) {
    Trace("CreateFilter: Failed to create filter!  hr=0x%x\n", static_cast<unsigned>(hr));
    *filter = nullptr;
    return hr;
  }
  return S_OK;
}
