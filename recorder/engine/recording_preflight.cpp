#include "recorder/engine/recording_preflight.h"

#include <string>

#include "recorder/engine/folder_checks.h"
#include "recorder/engine/recording_panel.h"
#include "recorder/engine/write_failure_text.h"
#include "recorder/settings/settings_file.h"
#include "ui/message_box.h"
#include "ui/win.h"

namespace {

std::string WithoutTrailingBackslash(std::string path) {
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}

bool RefuseFolder(const std::string& text) {
  ShowMessage(text.c_str());
  Panel().OpenSettings();
  return false;
}

}  // namespace

bool RecordingFolderReady(bool newRecording, int32_t videoKbps) {
  const std::string folder = WithoutTrailingBackslash(g_settings.recordingFolder);
  if (!FolderExists(folder)) {
    // The folder a new settings file gets is made again (making it is what choosing it means);
    // a folder the user chose is not: its drive may be the one that went away.
    const bool isDefault = lstrcmpiA(folder.c_str(), WithoutTrailingBackslash(DefaultRecordingFolder()).c_str()) == 0;
    if (!isDefault) return RefuseFolder(FolderMissingMessage(folder));
    if (!FolderExists(folder)) return RefuseFolder(FolderNotCreatedMessage(folder));
  }
  if (!FolderWritable(folder)) return RefuseFolder(FolderNotWritableMessage(folder));
  if (!newRecording) return true;

  const SettingsRecord& s = g_settings;
  const uint64_t minute = BytesForOneMinute(videoKbps, s.audioBitrate, s.audioOnly, s.videoOnly);
  uint64_t free = 0;
  if (!FreeBytesFor(folder, free) || free >= minute) return true;
  return ShowMessage(LowSpaceMessage(DriveOf(folder), free, minute).c_str(), MB_YESNO) == IDYES;
}
