// The process-wide settings record and its file "Settings.ini" in the program folder.
#pragma once
#include <string>

#include "recorder/settings/settings_record.h"

extern SettingsRecord g_settings;

std::string SettingsPath();
// The recordings folder a new settings file gets: the user's video folder + "Kel Recordings",
// else the program folder's "Recordings"; created when missing.
std::string DefaultRecordingFolder();
// Re-reads the whole file into g_settings. 1 on success, 0 when the file cannot be opened.
int LoadSettings();
// Writes the whole record. The old file stays whole when the new one cannot be written.
void SaveSettings();
