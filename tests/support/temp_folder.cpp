/*
 * Gives each TempFolder a uniquely named folder under the system temp path and deletes it with
 * everything inside on destruction. Also reads and writes whole files as raw bytes.
 */
#include "tests/support/temp_folder.h"

#include <cstdio>

#include "ui/win.h"

namespace {
void RemoveTree(const std::string& folder) {
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::string name = data.cFileName;
      if (name == "." || name == "..") continue;
      std::string path = folder + "\\" + name;
      // Read-only and other attributes are cleared first, because DeleteFileA and RemoveDirectoryA
      // refuse read-only entries.
      SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(path);
      else
        DeleteFileA(path.c_str());
    } while (FindNextFileA(find, &data));
    FindClose(find);
  }
  // Runs even when the listing failed, so an empty folder is still removed.
  RemoveDirectoryA(folder.c_str());
}
}  // namespace

TempFolder::TempFolder() {
  char base[MAX_PATH];
  GetTempPathA(MAX_PATH, base);
  static int counter = 0;
  char name[MAX_PATH];
  // GetTempPathA's result ends in a backslash, so the name is appended directly. The process id
  // and the counter keep names apart, e.g. tavlo-test-4120-1 and then tavlo-test-4120-2.
  snprintf(name, sizeof name, "%stavlo-test-%lu-%d", base, GetCurrentProcessId(), ++counter);
  path_ = name;
  CreateDirectoryA(path_.c_str(), nullptr);
}

TempFolder::~TempFolder() { RemoveTree(path_); }

bool WriteTextFile(const std::string& path, const std::string& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The file is closed even when the write fell short; either failure gives false.
  return fclose(f) == 0 && ok;
}

bool ReadTextFile(const std::string& path, std::string& bytes) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  char chunk[4096];
  size_t n;
  bytes.clear();
  while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
  fclose(f);
  return true;
}
