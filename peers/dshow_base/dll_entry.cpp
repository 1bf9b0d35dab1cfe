// The exported entry points of a filter DLL (compiled into each DLL, exported by filter.def).
#include "peers/dshow_base/factory.h"
#include "peers/dshow_base/module.h"

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    dsb::SetModuleHandle(instance);
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  return dsb::GetClassObject(clsid, iid, out);
}

STDAPI DllCanUnloadNow() { return dsb::CanUnload() ? S_OK : S_FALSE; }

STDAPI DllRegisterServer() { return dsb::RegisterAll(); }

STDAPI DllUnregisterServer() { return dsb::UnregisterAll(); }

}  // extern "C"
