// IKsPropertySet as a capture pin answers it: the pin category (PIN_CATEGORY_CAPTURE) can be
// read, nothing can be set. Pins forward their three methods here.
#pragma once
#include "peers/dshow_base/dshow.h"

namespace dsb {

HRESULT CapturePinPropertySet(REFGUID set);
HRESULT CapturePinPropertyGet(REFGUID set, DWORD id, LPVOID data, DWORD size, DWORD* returned);
HRESULT CapturePinPropertySupported(REFGUID set, DWORD id, DWORD* support);

}  // namespace dsb
