// The recorder's version: the text the settings window shows and the update check compares,
// and the numbers of the program file's version resource and the installer.
#pragma once

#define TAVLO_VERSION_TEXT "2.0 - 05.27.08"
#define TAVLO_FILE_VERSION 2, 0, 0, 0
#define TAVLO_FILE_VERSION_DOTTED "2.0.0.0"
