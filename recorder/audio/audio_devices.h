// The audio capture devices and their input lines: the source and input lists of the audio test
// window, the current audio capture filter, and switching the recorded line through the device's
// input pins.
#pragma once
#include "recorder/engine/graph_set.h"  // DirectShow

// The pseudo-source that hands audio capture to the relay program; always the last source.
extern const char kRelaySourceName[];

// The current audio capture filter: a filter object of the selected device, kept until the
// next choice or the end of the program.
IBaseFilter* CurrentAudioFilter();
void ReleaseCurrentAudioFilter();

// Fills the source list with the devices of the audio capture category that can be created,
// then the pseudo-source; preselects `Audio Source` (or the pseudo-source with `Audio_Trell`)
// and fills the input list for it. 1 on success, 0 when no device was found.
int FillAudioSourceList(HWND sources, HWND inputs);
// The source list's selection changed: refills the input list for the chosen device.
void AudioSourceSelected(HWND sources, HWND inputs);
// The user picked an input: switches that line on and the others off, and saves it as
// `Audio Input` when it is on. 1 on success; 0 after "Cannot select this input".
int AudioInputSelected(HWND inputs);
