// The volume of the first wave output device. Where the system refuses the device number (Wine
// answers MMSYSERR_INVALHANDLE and keeps the volume per process), the call goes to an opened
// handle of device 0.
#pragma once
#include "ui/win.h"
#include <mmsystem.h>

MMRESULT GetWaveOutVolume(DWORD* volume);
MMRESULT SetWaveOutVolume(DWORD volume);
