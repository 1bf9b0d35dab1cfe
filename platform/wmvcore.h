// The Windows Media Format runtime's entry points. Programs take them from wmvcore.dll at run
// time (LoadLibrary and GetProcAddress), so that a replacement DLL of the same name serves them.
// The interfaces themselves come from MinGW's wmsdkidl.h.
#pragma once
#include "ui/win.h"
#include <wmsdkidl.h>

constexpr char kWmvcoreDll[] = "wmvcore.dll";
constexpr char kWmCreateProfileManagerName[] = "WMCreateProfileManager";
constexpr char kWmCreateWriterName[] = "WMCreateWriter";

using WmCreateProfileManagerFn = HRESULT(WINAPI*)(IWMProfileManager** manager);
using WmCreateWriterFn = HRESULT(WINAPI*)(IUnknown* reserved, IWMWriter** writer);
