#include "recorder/settings/settings_file.h"

#include <shlobj.h>

#include "recorder/settings/settings_text.h"
#include "ui/handles.h"
#include "ui/message_box.h"
#include "ui/program_folder.h"
#include "ui/win.h"

SettingsRecord g_settings;

std::string SettingsPath() { return std::string(ProgramFolder()) + "\\Settings.ini"; }

namespace {

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  char chunk[16384];
  DWORD got = 0;
  while (ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr) && got > 0)
    bytes.append(chunk, got);  // a read error ends the file, like end of file
  return true;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  FileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  DWORD written = 0;
  return WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
         written == bytes.size() && FlushFileBuffers(file.get());
}

}  // namespace

// The user's video folder + "Kel Recordings", else the program folder's "Recordings".
std::string DefaultRecordingFolder() {
  char video[MAX_PATH] = {};
  std::string folder;
  if (SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_MYVIDEO | CSIDL_FLAG_CREATE, nullptr, 0, video)) &&
      video[0])
    folder = std::string(video) + "\\Kel Recordings";
  else
    folder = std::string(ProgramFolder()) + "\\Recordings";
  CreateDirectoryA(folder.c_str(), nullptr);  // an existing folder is fine; failure is ignored
  return folder;
}

int LoadSettings() {
  const std::string path = SettingsPath();
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) {
    ShowMessageF(MB_OK, "Cannot find or open file %s. Cannot read saved settings", path.c_str());
    return 0;
  }
  ApplySettingsText(bytes, g_settings);
  if (g_settings.recordingFolder[0] == '\0') {
    CopyToField(g_settings.recordingFolder, sizeof g_settings.recordingFolder,
                DefaultRecordingFolder());
    SaveSettings();
  }
  return 1;
}

void SaveSettings() {
  const std::string path = SettingsPath();
  const std::string text = FormatSettingsText(g_settings);
  // Can the file be written at all? Opening for appending creates it when missing.
  {
    FileHandle probe(CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!probe) {
      ShowMessageF(MB_OK, "Cannot find or open file %s. Cannot save settings", path.c_str());
      return;
    }
  }
  // Write the new text beside the old file and swap it in, so that a failed write never leaves
  // a truncated settings file behind.
  const std::string fresh = path + ".new";
  if (!WriteWholeFile(fresh, text) ||
      !MoveFileExA(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileA(fresh.c_str());
    ShowMessageF(MB_OK, "Cannot find or open file %s. Cannot save settings", path.c_str());
  }
}
