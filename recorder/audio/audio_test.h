// The audio test window "Audio Test" (template 147): the audio source and input lists, the test
// that plays two sounds and listens through the chosen input, and its verdict from the level
// meter's reports; and the audio check at start-up that leads a user without an audio set-up to
// it.
#pragma once

// Modal; opened by the settings window, the start-up audio check and a recording start without
// an audio source.
void OpenAudioTestWindow();
// Every level report the panel receives (values offset by 88); while a device test runs it may
// send the verdict to the window "Audio Test".
void FeedAudioTestDetection(int left, int right);
// Run once, on the settings window's first tick.
void StartUpAudioCheck();
