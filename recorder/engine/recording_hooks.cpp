#include "recorder/engine/recording_hooks.h"

void OpenAudioTestWindow() {}
bool FocusRecordingsBrowser() { return false; }
void CloseBuiltInPlayer() {}
void OpenBuiltInPlayer() {}
