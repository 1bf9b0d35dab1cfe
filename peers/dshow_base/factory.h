// Class factory and self-registration. A filter DLL lists its filters in a table of
// FilterTemplate and names it with DSB_MODULE_TEMPLATES; dll_entry.cpp then provides
// DllGetClassObject, DllCanUnloadNow, DllRegisterServer and DllUnregisterServer.
#pragma once
#include "peers/dshow_base/dshow.h"

namespace dsb {

// One media type of a pin as the filter mapper records it.
struct RegisteredPin {
  const wchar_t* name;
  bool output;
  const GUID* major;
  const GUID* minor;  // &GUID_NULL for any
};

struct FilterTemplate {
  const CLSID* clsid;
  // Friendly name: the class key's default value and the mapper entry's "FriendlyName".
  const wchar_t* name;
  // Makes a new instance with one reference, or returns an error.
  HRESULT (*create)(IUnknown** object);
  // Mapper category (CLSID_VideoInputDeviceCategory, CLSID_LegacyAmFilterCategory, ...);
  // nullptr registers the class id only.
  const GUID* category;
  DWORD merit;
  const RegisteredPin* pins;
  int pin_count;
  // For a class id that belongs to a platform component we stand in for: the server its
  // InprocServer32 is pointed back at when unregistering (nullptr: the class key is removed).
  const wchar_t* platform_server;
};

// The module's table; defined by each filter DLL through DSB_MODULE_TEMPLATES.
const FilterTemplate* ModuleTemplates(int* count);

HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** out);
HRESULT RegisterAll();
HRESULT UnregisterAll();

}  // namespace dsb

#define DSB_MODULE_TEMPLATES(table)                                  \
  const ::dsb::FilterTemplate* ::dsb::ModuleTemplates(int* count) { \
    *count = static_cast<int>(sizeof(table) / sizeof((table)[0]));  \
    return table;                                                    \
  }
