// The file being recorded, last recorded or dropped on the panel.
#pragma once

struct CurrentFile {
  wchar_t wide[1000];  // what DirectShow and the shell are given
  char ansi[256];      // at most 255 characters: what command lines quote
  char name[256];      // the part after the last backslash
};

extern CurrentFile g_currentFile;

// Stores both forms of the path and its name. Paths longer than the ANSI copy are cut there.
void SetCurrentFile(const char* path);
