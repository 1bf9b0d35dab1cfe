/*
 * Answers questions about one folder through ANSI Win32 calls: whether it is a directory, whether
 * a file can be made in it, the free bytes for the user and its volume root. The calls share no
 * state and can be made in any order.
 */
#include "recorder/engine/folder_checks.h"

#include <vector>

#include "ui/handles.h"
#include "ui/win.h"

bool FolderExists(const std::string& folder) {
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderWritable(const std::string& folder) {
  const std::string probe = folder + "\\~Tavlo write check.tmp";
  // CREATE_NEW fails when a file of the probe's name already exists, which reads as not writable;
  // delete-on-close removes the probe when the handle closes at return.
  FileHandle file(CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY |
                                  FILE_FLAG_DELETE_ON_CLOSE,
                              nullptr));
  return bool(file);
}

bool FreeBytesFor(const std::string& folder, uint64_t& bytes) {
  ULARGE_INTEGER available = {};
  if (!GetDiskFreeSpaceExA(folder.c_str(), &available, nullptr, nullptr)) return false;
  bytes = available.QuadPart;
  return true;
}

std::string DriveOf(const std::string& folder) {
  // Two extra characters leave room for a root's trailing backslash and the terminator.
  std::vector<char> root(folder.size() + 2, '\0');
  if (!GetVolumePathNameA(folder.c_str(), root.data(), DWORD(root.size())) || !root[0])
    return folder;
  return root.data();
}
