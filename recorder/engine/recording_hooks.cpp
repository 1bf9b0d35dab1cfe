#include "recorder/engine/recording_hooks.h"

bool FocusRecordingsBrowser() { return false; }
void CloseBuiltInPlayer() {}
void OpenBuiltInPlayer() {}
