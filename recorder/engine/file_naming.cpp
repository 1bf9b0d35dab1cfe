/*
 * Chooses the current recording's file in the recording folder. The folder is listed, and a
 * candidate path is built from the prefix field, protocol and folder. Its last name is fitted to
 * the ANSI path limit and made unique among the listed entries. A folder that cannot be listed, or
 * a folder path that leaves no room for a name, gives the name _FAIL_.
 */
#include "recorder/engine/file_naming.h"

#include "recorder/engine/file_naming_core.h"
#include "recorder/engine/recording_state.h"
#include "recorder/settings/settings_file.h"
#include "recorder/settings/settings_window_fields.h"
#include "ui/handles.h"
#include "ui/message_box.h"
#include "ui/path_split.h"

namespace {

const char kFailName[] = "_FAIL_";

bool ListFolder(const char* folder, std::vector<FolderEntry>& entries) {
  std::string pattern = std::string(folder) + "\\*.*";
  WIN32_FIND_DATAA data;
  FindHandle find(FindFirstFileA(pattern.c_str(), &data));
  if (!find) return false;
  // Each found entry is kept with its attributes, folders included.
  do entries.push_back({data.cFileName, data.dwFileAttributes});
  while (FindNextFileA(find.get(), &data));
  return true;
}

bool ListRecordingFolder(std::vector<FolderEntry>& entries) {
  if (ListFolder(g_settings.recordingFolder, entries)) return true;
  ShowMessageF(MB_OK, "Cannot find directory %s", g_settings.recordingFolder);
  return false;
}

}  // namespace

std::string UniqueNameInRecordingFolder(const std::string& name) {
  std::vector<FolderEntry> entries;
  if (!ListRecordingFolder(entries)) return kFailName;
  return UniqueName(name, entries);
}

void NameCurrentFile() {
  g_currentFile.wide[0] = L'\0';
  std::string prefix = SettingsFieldText(kFieldFilePrefix);
  if (prefix.size() > kMaxAnsiPath) prefix.resize(kMaxAnsiPath);
  const std::string folder = g_settings.recordingFolder;
  const std::string candidate = CandidatePath(prefix, g_settings.protocol, folder);
  const std::string stem(NameAfterLastBackslash(candidate));

  std::string unique = kFailName;
  std::vector<FolderEntry> entries;
  if (ListRecordingFolder(entries)) {
    // The ANSI copy of the path holds 255 characters: a long prefix is cut to fit.
    std::string fitted = FitStem(stem, folder, kMaxAnsiPath, entries);
    // An empty result from a nonempty stem means the folder alone uses up the limit; an empty stem
    // is passed on as it is.
    if (!fitted.empty() || stem.empty())
      unique = UniqueName(fitted, entries);
    else
      ShowMessageF(MB_OK, "The recording folder's path is too long: %s", folder.c_str());
  }
  SetCurrentFile((folder + "\\" + unique).c_str());
}
