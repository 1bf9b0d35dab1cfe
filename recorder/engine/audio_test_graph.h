// The audio test's graph: the chosen audio capture device into "WAV Dest". It is built, not run;
// building it finds the device's first output pin, which becomes the `Audio Output` setting.
#pragma once

// 1 when built and connected (the settings are then saved), 0 after showing why not.
int BuildAudioTestGraph();
