// The Windows Media Format runtime, reached through wmvcore.dll's exports at run time.
#pragma once
#include "platform/wmvcore.h"

// Failures of loading the DLL or finding the export come back as their Win32 error status.
HRESULT WmCreateProfileManager(IWMProfileManager** manager);
HRESULT WmCreateWriter(IWMWriter** writer);
