// The panel's volume slider and the wave output volume of the first output device.
#pragma once
#include "ui/win.h"

// Puts the output volume into the slider; a device without a readable volume shows why in the
// status line and leaves the slider as it is.
void ReadOutputVolume(HWND slider);
// The user moved the slider: sets the output volume and tells the meter program.
void VolumeSliderMoved(HWND slider);
