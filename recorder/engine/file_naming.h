// Naming of each new recording's file in the recording folder.
#pragma once
#include <string>

// Sets the current file: the prefix of the settings window (or "Tavlo"), the format's
// extension and a "[n]" counter when the folder already holds such a name.
void NameCurrentFile();

// Makes a file name unique among the recording folder's files; "_FAIL_" when the folder
// cannot be listed (the user is told).
std::string UniqueNameInRecordingFolder(const std::string& name);
