#include "recorder/engine/recording_tick.h"

#include "protocol/names.h"
#include "recorder/engine/elapsed_time.h"
#include "recorder/engine/recording_control.h"
#include "recorder/engine/recording_files.h"
#include "recorder/engine/recording_info_box.h"
#include "recorder/engine/recording_panel.h"
#include "recorder/engine/recording_rules.h"
#include "recorder/engine/recording_state.h"
#include "recorder/engine/recording_texts.h"
#include "recorder/engine/write_failure.h"
#include "recorder/settings/settings_file.h"
#include "ui/find_window.h"
#include "ui/message_box.h"

void RecordingTick() {
  RecordingState& r = g_recording;
  const SettingsRecord& s = g_settings;
  if (s.audioTrell && !r.relayWindowHidden) {
    r.relayWindowHidden = true;
    if (HWND relay = FindWindowByTitle(proto::kTitleRelay)) ShowWindow(relay, SW_HIDE);
  }
  // A file that can no longer be written ends the recording, quiet or not.
  if (EndRecordingAfterWriteFailure()) return;
  if (!r.active() || r.quiet) return;
  // A start, pause, resume or stop in progress is waiting with the panel's messages flowing;
  // the recording it works on is not watched until it is done.
  if (RecordingBusy()) return;

  Panel().ShowRecordButton(r.blinkPhase ? RecordButtonImage::kStopOn : RecordButtonImage::kStop);
  r.blinkPhase = !r.blinkPhase;

  uint64_t length = 0;
  if (!RecordingFileLength(g_currentFile.ansi, length)) return;
  const uint64_t size = RecordedSize(r.params.protocol, length, r.earlierSegmentBytes);
  Panel().ShowStatus(RecordingStatusText(g_currentFile.name).c_str());

  if (r.externalMode && !r.startTimeReset) {
    // vidgrab's file has appeared: its recording counts from now.
    r.startTimeReset = true;
    r.startTime = LocalTimeNow();
  }

  if (SizeLimitReached(SettingsByteLimit(s), size)) {
    Panel().StopTicks();
    StopOperation();
    ShowMessage("Recording Stopped. File size exceeded");
    // The recording has ended: its time limit is not looked at any more.
    if (!r.active()) return;
  }

  const int64_t now = LocalTimeNow();
  if (TimeLimitReached(s.maxFileTime, now, r.startTime)) {
    Panel().StopTicks();
    StopOperation();
    ShowMessage("Recording Stopped. File time exceeded");
    Panel().SetTitle(proto::kTitlePanel);
    return;
  }

  if (!InfoBoxExists()) return;
  const RecordingParameters& p = r.params;
  const std::string text = RecordingInfoText(
      RecordingFormatLine(p.protocol, p.videoBitrate, p.audioBitrate, p.frameRate),
      RecordingMediaLine(p.audioOnly, p.videoOnly), size, ElapsedTimeText(now - r.startTime));
  SetInfoBoxText(text.c_str());
}
