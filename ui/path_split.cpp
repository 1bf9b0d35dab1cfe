/*
 * Splits paths by plain string scanning, with no Windows calls.
 */
#include "ui/path_split.h"

std::string FolderOfPath(std::string_view path) {
  size_t slash = path.find_last_of("\\/");
  if (slash == std::string_view::npos) {
    // "C:name" keeps its drive; a bare name has no folder.
    return path.size() >= 2 && path[1] == ':' ? std::string(path.substr(0, 2)) : std::string();
  }
  std::string folder(path.substr(0, slash + 1));
  // Only a backslash is dropped: "C:\app\x.exe" gives "C:\app", while "C:/app/x.exe" keeps
  // "C:/app/".
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  return folder;
}

std::string_view NameAfterLastBackslash(std::string_view path) {
  size_t slash = path.rfind('\\');
  // A lone leading backslash, as in "\name", yields an empty name.
  if (slash == std::string_view::npos || slash == 0) return {};
  return path.substr(slash + 1);
}
