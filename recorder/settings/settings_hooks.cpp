#include "recorder/settings/settings_hooks.h"

void OpenRecommendedSettings(HWND) {}
void StartUpAudioCheck() {}
void StartRelayProgram() {}
void OpenSettingsHelp() {}
void CheckForNewVersion() {}
