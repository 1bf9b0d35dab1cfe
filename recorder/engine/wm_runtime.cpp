/*
 * Creates Windows Media profile managers and writers through exports of wmvcore.dll, found at run
 * time. A load or lookup failure returns its Win32 status as an HRESULT.
 */
#include "recorder/engine/wm_runtime.h"

namespace {

// Loaded once and kept: the objects it makes run its code for as long as they live.
HRESULT RuntimeEntry(const char* name, FARPROC& entry) {
  // A function-local static, so the load is attempted only on the first call and the module is
  // never freed. A failed first load leaves null for every later call.
  static HMODULE module = LoadLibraryA(kWmvcoreDll);
  if (!module) return HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
  entry = GetProcAddress(module, name);
  return entry ? S_OK : HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
}

}  // namespace

HRESULT WmCreateProfileManager(IWMProfileManager** manager) {
  // The output is cleared before anything can fail, so on error the caller holds null.
  if (!manager) return E_POINTER;
  *manager = nullptr;
  FARPROC entry = nullptr;
  HRESULT hr = RuntimeEntry(kWmCreateProfileManagerName, entry);
  if (FAILED(hr)) return hr;
  return reinterpret_cast<WmCreateProfileManagerFn>(entry)(manager);
}

HRESULT WmCreateWriter(IWMWriter** writer) {
  if (!writer) return E_POINTER;
  *writer = nullptr;
  FARPROC entry = nullptr;
  HRESULT hr = RuntimeEntry(kWmCreateWriterName, entry);
  if (FAILED(hr)) return hr;
  return reinterpret_cast<WmCreateWriterFn>(entry)(nullptr, writer);
}
