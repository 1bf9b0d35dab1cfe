/*
 * Keeps the program folder in a fixed buffer that ComputeProgramFolder fills from the module path
 * and SetProgramFolder can overwrite.
 */
#include "ui/program_folder.h"

#include "ui/path_split.h"
#include "ui/win.h"

namespace {
char g_programFolder[260];
}

void SetProgramFolder(const char* folder) {
  // lstrcpynA truncates to 259 characters plus the terminator.
  lstrcpynA(g_programFolder, folder, sizeof g_programFolder);
}

void ComputeProgramFolder() {
  char module[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameA(nullptr, module, MAX_PATH);
  module[n < MAX_PATH ? n : MAX_PATH] = '\0';
  SetProgramFolder(FolderOfPath(module).c_str());
}

const char* ProgramFolder() { return g_programFolder; }
