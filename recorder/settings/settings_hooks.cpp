/*
 * Forwards the settings window's three buttons to the code that serves them.
 */
#include "recorder/settings/settings_hooks.h"

#include "recorder/settings/defaults_dlg.h"
#include "recorder/update/help_links.h"
#include "recorder/update/update_check.h"

void OpenRecommendedSettings(HWND settingsWindow) { OpenRecommendedSettingsWindow(settingsWindow); }
void OpenSettingsHelp() { OpenSettingsGuide(); }
void CheckForNewVersion() {
  // Set first, so a check started here also reports when no newer version is posted.
  g_updateAsked = true;
  StartVersionCheck();
}
