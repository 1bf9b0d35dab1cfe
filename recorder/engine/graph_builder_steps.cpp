/*
 * Shared steps for the graph builders. One step looks a filter up by name, adds it to the graph
 * and stores it under its role. Another joins two filters pin to pin, and a third widens an ANSI
 * path for DirectShow. The first two report their own failures to the user, so callers only return
 * when they get false.
 */
#include "recorder/engine/graph_builder_steps.h"

#include "recorder/engine/com_ptr.h"
#include "ui/message_box.h"

bool AddFilterInRole(FilterRole role, REFCLSID category, const char* name,
                     const char* displayName) {
  IBaseFilter* filter = FindAndAddFilter(category, name);
  // The result is stored even when it is null, so a failed lookup still replaces and releases
  // whatever the role held before.
  g_graphSet.StoreRoleFilter(role, filter);
  if (filter) return true;
  ShowMessageF(0, "Cannot install %s filter", displayName);
  return false;
}

bool ConnectNamedPins(IBaseFilter* from, const char* outPin, const char* outVariable,
                      IBaseFilter* to, const char* inPin, const char* inVariable,
                      const char* failure) {
  ComPtr<IPin> out(GetPin(from, kPinOutput, outPin));
  TracePin(outVariable, out.get());
  ComPtr<IPin> in(GetPin(to, kPinInput, inPin));
  TracePin(inVariable, in.get());
  // Without both pins there is nothing to connect; the graph is not asked with a null pin.
  const HRESULT hr = out && in && g_graphSet.m_pGB
                         ? g_graphSet.m_pGB->ConnectDirect(out.get(), in.get(), nullptr)
                         : E_POINTER;
  if (SUCCEEDED(hr)) return true;
  ShowMessage(failure);
  return false;
}

void WidePath(const char* ansi, wchar_t (&wide)[261]) {
  // A failed conversion, such as a path longer than the 261-character buffer, leaves an empty
  // string instead of partial text. The last element is set to a terminator in every case.
  if (!MultiByteToWideChar(CP_ACP, 0, ansi ? ansi : "", -1, wide, 261)) wide[0] = L'\0';
  wide[260] = L'\0';
}
