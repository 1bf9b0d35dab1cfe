// The WM ASF Writer filter's configuration interface, which MinGW's headers lack. Methods in
// their documented vtable order; IID 45086030-F7E4-486A-B504-826BB5792A3B.
#pragma once
#include "ui/win.h"
#include <dshow.h>
#include <wmsdkidl.h>

// The methods must keep this order: callers reach them by vtable slot after IUnknown's three, so
// moving or inserting one would make every later call land on the wrong function.
struct IConfigAsfWriter : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE ConfigureFilterUsingProfileId(DWORD profileId) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentProfileId(DWORD* profileId) = 0;
  virtual HRESULT STDMETHODCALLTYPE ConfigureFilterUsingProfileGuid(REFGUID profile) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentProfileGuid(GUID* profile) = 0;
  virtual HRESULT STDMETHODCALLTYPE ConfigureFilterUsingProfile(IWMProfile* profile) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetCurrentProfile(IWMProfile** profile) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetIndexMode(BOOL indexFile) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIndexMode(BOOL* indexFile) = 0;
};

// Must hold the same bytes as the declaration below, so that IID_IConfigAsfWriter and
// __uuidof(IConfigAsfWriter) name one interface.
inline const IID IID_IConfigAsfWriter = {
    0x45086030, 0xf7e4, 0x486a, {0xb5, 0x04, 0x82, 0x6b, 0xb5, 0x79, 0x2a, 0x3b}};
__CRT_UUID_DECL(IConfigAsfWriter, 0x45086030, 0xf7e4, 0x486a, 0xb5, 0x04, 0x82, 0x6b, 0xb5, 0x79,
                0x2a, 0x3b)
