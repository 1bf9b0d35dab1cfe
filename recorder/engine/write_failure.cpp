#include "recorder/engine/write_failure.h"

#include <string>

#include "protocol/names.h"
#include "recorder/engine/external_recorder.h"
#include "recorder/engine/folder_checks.h"
#include "recorder/engine/graph_set.h"
#include "recorder/engine/recording_control.h"
#include "recorder/engine/recording_files.h"
#include "recorder/engine/recording_panel.h"
#include "recorder/engine/recording_state.h"
#include "recorder/engine/write_failure_text.h"
#include "recorder/settings/settings_file.h"
#include "ui/message_box.h"
#include "ui/trace.h"

namespace {

struct Failure {
  bool pending = false;
  uint32_t hresult = 0;
  int64_t at = 0;  // local time of the report
};
Failure g_failure;

constexpr int64_t kSecond = 10000000;

void Note(uint32_t hresult) {
  const RecordingState& r = g_recording;
  if (g_failure.pending || !r.active()) return;
  g_failure = {true, hresult, LocalTimeNow()};
}

// vidgrab ends on its own only when its file could not be written.
void NoteVidgrabEnd() {
  unsigned long code = 0;
  if (g_recording.externalMode && VidgrabEnded(code) && code == proto::kVidgrabExitWriteFailed)
    Note(0x8007001Du);  // HRESULT_FROM_WIN32(ERROR_WRITE_FAULT): its file could not be written
}

}  // namespace

void NoteGraphError(long code, intptr_t param1) {
  if (code != EC_ERRORABORT && code != EC_ERRORABORTEX && code != EC_STREAM_ERROR_STOPPED) return;
  Trace("\r\nGraph error 0x%x: 0x%08x", unsigned(code), unsigned(param1));
  Note(uint32_t(param1));
}

void ForgetWriteFailure() { g_failure = Failure(); }

bool EndRecordingAfterWriteFailure() {
  RecordingState& r = g_recording;
  if (r.active()) NoteVidgrabEnd();
  if (!g_failure.pending) return false;
  if (!r.active()) {
    ForgetWriteFailure();
    return false;
  }
  // A start, pause or stop in progress finishes first; the next tick ends the recording.
  if (RecordingBusy()) return false;
  const Failure failure = g_failure;
  ForgetWriteFailure();

  // The segment's time up to the failure, for files whose header does not tell their length.
  const bool onlySegment = !r.wasPaused;
  const int64_t segment = failure.at - r.startTime;
  Panel().StopTicks();
  StopOperation();

  const std::string folder = g_settings.recordingFolder;
  WriteFailureFacts facts;
  facts.hresult = failure.hresult;
  facts.error = Win32ErrorOf(failure.hresult);
  facts.folderExists = FolderExists(folder);
  facts.folderWritable = facts.folderExists && FolderWritable(folder);
  uint64_t free = 0;
  if (facts.folderExists && FreeBytesFor(folder, free)) facts.freeBytes = free;
  const WriteFailureCause cause = WriteFailureCauseOf(facts);

  const uint64_t saved = RecordingFileLengthOrZero(g_currentFile.ansi);
  const int64_t duration = RecordingFileDuration(g_currentFile.ansi);
  // A header that could not be completed tells no length (or none): the time recorded until the
  // failure then does, for a recording of one segment.
  int64_t seconds = -1;
  if (duration > 0)
    seconds = duration / kSecond;
  else if (onlySegment && segment >= 0)
    seconds = segment / kSecond;

  Panel().ShowStatus(WriteFailureStatus(cause, saved).c_str());
  ShowMessage(WriteFailureMessage(cause, failure.hresult, saved, seconds, g_currentFile.ansi).c_str());
  return true;
}
