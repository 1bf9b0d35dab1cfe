/*
 * Names the two fixed segment files in the recording folder and wraps the Win32 file calls the
 * recording control uses. Every open shares read and write access, so a file that a running writer
 * holds can still be measured or read. KeepLeftover moves an existing file aside to a unique name,
 * so that a new recording can reuse the name.
 */
#include "recorder/engine/recording_files.h"

#include "recorder/engine/file_naming.h"
#include "recorder/engine/file_naming_core.h"
#include "recorder/engine/recording_duration.h"
#include "recorder/settings/settings_file.h"
#include "ui/handles.h"
#include "ui/path_split.h"
#include "ui/win.h"

#include <vector>

std::string JoinedFilePath() { return std::string(g_settings.recordingFolder) + "\\Kel_Paused.wmv"; }

std::string MergeFilePath() { return std::string(g_settings.recordingFolder) + "\\Kel_Merged.wmv"; }

// FileHandle closes the handle on each return path.
bool RecordingFileLength(const char* path, uint64_t& bytes) {
  FileHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  LARGE_INTEGER size = {};
  if (!GetFileSizeEx(file.get(), &size)) return false;
  bytes = uint64_t(size.QuadPart);
  return true;
}

uint64_t RecordingFileLengthOrZero(const char* path) {
  uint64_t bytes = 0;
  return RecordingFileLength(path, bytes) ? bytes : 0;
}

int64_t RecordingFileDuration(const char* path) {
  FileHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return -1;
  // At most kRecordingHeadBytes are read. A shorter file passes only the count actually read, so
  // the parser never looks past the file's real bytes.
  std::vector<uint8_t> head(kRecordingHeadBytes);
  DWORD read = 0;
  if (!ReadFile(file.get(), head.data(), DWORD(head.size()), &read, nullptr)) return -1;
  return RecordingDuration(head.data(), read);
}

bool OpenableForReading(const char* path) {
  FileHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return bool(file);
}

bool FileExists(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  // A directory of that name counts as no file.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DeleteIfPresent(const char* path) {
  // A missing file counts as success, since nothing is left to remove.
  if (!FileExists(path)) return true;
  return DeleteFileA(path) != 0;
}

bool RenameFile(const char* from, const char* to) { return MoveFileA(from, to) != 0; }

bool ReplaceFile(const char* from, const char* to) {
  return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
}

std::string KeepLeftover(const char* path) {
  if (!FileExists(path)) return {};
  const std::string name(NameAfterLastBackslash(path));
  const std::string unique = UniqueNameInRecordingFolder(name);
  const std::string target = std::string(g_settings.recordingFolder) + "\\" + unique;
  // The unchanged path comes back when no unique name was found (the "_FAIL_" answer), when the
  // new path would exceed kMaxAnsiPath, or when the rename fails.
  if (unique == "_FAIL_" || target.size() > kMaxAnsiPath || !RenameFile(path, target.c_str()))
    return path;
  return target;
}
