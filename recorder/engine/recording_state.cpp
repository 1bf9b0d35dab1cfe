/*
 * Holds the process-wide current file and recording. The setters fill the ANSI path, the name
 * after its last backslash and the wide path together, so all three describe one file.
 */
#include "recorder/engine/recording_state.h"

#include "recorder/settings/settings_file.h"
#include "recorder/settings/settings_text.h"
#include "ui/path_split.h"
#include "ui/win.h"

CurrentFile g_currentFile = {};
RecordingState g_recording;
int g_hotKeyStartFlag = 0;

namespace {

void SetAnsiAndName(const char* path) {
  CopyToField(g_currentFile.ansi, sizeof g_currentFile.ansi, path);
  CopyToField(g_currentFile.name, sizeof g_currentFile.name,
              NameAfterLastBackslash(g_currentFile.ansi));
}

}  // namespace

void SetCurrentFile(const char* path) {
  SetAnsiAndName(path);
  // On a failed conversion, such as a path too long for 1000 wide characters, the wide form is
  // emptied; the forced terminator ends it in every case.
  if (!MultiByteToWideChar(CP_ACP, 0, path, -1, g_currentFile.wide, 1000))
    g_currentFile.wide[0] = L'\0';
  g_currentFile.wide[999] = L'\0';
}

void SetCurrentFileWide(const wchar_t* path) {
  char ansi[sizeof g_currentFile.ansi] = {};
  // Running out of room is not treated as an error: the buffer's last byte stays zero and ends
  // whatever was converted.
  if (!WideCharToMultiByte(CP_ACP, 0, path, -1, ansi, sizeof ansi - 1, nullptr, nullptr) &&
      GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    ansi[0] = '\0';
  SetAnsiAndName(ansi);
  lstrcpynW(g_currentFile.wide, path, 1000);
}

RecordingParameters ParametersFromSettings() {
  const SettingsRecord& s = g_settings;
  RecordingParameters p;
  p.protocol = s.protocol;
  p.videoBitrate = s.videoBitrate;
  p.audioBitrate = s.audioBitrate;
  p.frameRate = s.frameRate;
  p.audioOnly = s.audioOnly != 0;
  p.videoOnly = s.videoOnly != 0;
  return p;
}

int64_t LocalTimeNow() {
  SYSTEMTIME local;
  GetLocalTime(&local);
  FILETIME time = {};
  if (!SystemTimeToFileTime(&local, &time)) return 0;
  return int64_t((uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}
