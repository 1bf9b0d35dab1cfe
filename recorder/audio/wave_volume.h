// The volume of the first wave output device. Where the system refuses the device number (Wine
// answers MMSYSERR_INVALHANDLE and keeps a volume per opened stream), the call goes to a handle
// of device 0 opened once and held for the rest of the process.
#pragma once
#include "ui/win.h"
#include <mmsystem.h>

MMRESULT GetWaveOutVolume(DWORD* volume);
MMRESULT SetWaveOutVolume(DWORD volume);
