// The entry points of the stand-in wmvcore.dll. Programs take the first two at run time; the
// readers are exported only so that the platform's ASF reader (qasf.dll imports
// WMCreateReader) still loads while this DLL overrides the runtime: reading is not offered.
#include "peers/wmvcore/wm_objects.h"

#include <new>

extern "C" {

HRESULT WINAPI WMCreateProfileManager(IWMProfileManager** manager) {
  if (!manager) return E_POINTER;
  *manager = new (std::nothrow) WmProfileManager();
  return *manager ? S_OK : E_OUTOFMEMORY;
}

HRESULT WINAPI WMCreateWriter(IUnknown* /*reserved*/, IWMWriter** writer) {
  if (!writer) return E_POINTER;
  *writer = new (std::nothrow) WmWriter();
  return *writer ? S_OK : E_OUTOFMEMORY;
}

HRESULT WINAPI WMCreateReader(IUnknown* /*reserved*/, DWORD /*rights*/, IWMReader** reader) {
  if (reader) *reader = nullptr;
  return E_NOTIMPL;
}

HRESULT WINAPI WMCreateSyncReader(IUnknown* /*reserved*/, DWORD /*rights*/, IWMSyncReader** reader) {
  if (reader) *reader = nullptr;
  return E_NOTIMPL;
}

}  // extern "C"
