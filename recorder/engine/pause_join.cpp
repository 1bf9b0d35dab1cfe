#include "recorder/engine/pause_join.h"

#include "ui/win.h"
#include <shellapi.h>

#include <vector>

#include "protocol/names.h"
#include "recorder/audio/level_meter.h"
#include "recorder/engine/clipweld_command.h"
#include "recorder/engine/file_naming.h"
#include "recorder/engine/file_naming_core.h"
#include "recorder/engine/graph_set.h"
#include "recorder/engine/recording_control.h"
#include "recorder/engine/recording_files.h"
#include "recorder/engine/recording_panel.h"
#include "recorder/engine/recording_rules.h"
#include "recorder/engine/recording_state.h"
#include "recorder/engine/recording_texts.h"
#include "recorder/region/region_services.h"
#include "recorder/settings/settings_file.h"
#include "ui/handles.h"
#include "ui/message_box.h"
#include "ui/program_folder.h"
#include "ui/pump_wait.h"

namespace {

constexpr unsigned kPauseWaitMs = 150;
constexpr unsigned kJoinWaitMs = 1000;
constexpr unsigned kPollMs = 1000;
constexpr int kMaxPolls = 60;

RecordingState& R() { return g_recording; }

bool WindowsMedia() { return IsWindowsMediaProtocol(R().params.protocol); }

bool QuitPending() {
  MSG msg;
  return PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE) != 0;
}

// A join that did not happen: the segments recorded before the last pause are given a name of
// their own beside the current file, which keeps the last segment, and the user is told where
// both are. Clipweld's unfinished output is removed; its inputs are whole.
void KeepSegmentsApart() {
  const std::string joined = JoinedFilePath();
  DeleteIfPresent(MergeFilePath().c_str());
  R().segmentsKeptApart = true;

  std::string earlier = joined;
  const std::string unique = UniqueNameInRecordingFolder(EarlierPartsName(g_currentFile.name));
  const std::string target = std::string(g_settings.recordingFolder) + "\\" + unique;
  if (unique != "_FAIL_" && target.size() <= kMaxAnsiPath &&
      RenameFile(joined.c_str(), target.c_str()))
    earlier = target;

  if (FileExists(g_currentFile.ansi))
    ShowMessageF(MB_OK,
                 "The paused recording could not be joined into one file. Nothing is lost: the "
                 "part recorded before the last pause is in %s and the part after it in %s.",
                 earlier.c_str(), g_currentFile.ansi);
  else
    ShowMessageF(MB_OK,
                 "The paused recording could not be joined into one file. Nothing is lost: the "
                 "part recorded before the last pause is in %s.",
                 earlier.c_str());
}

}  // namespace

void PauseOperation() {
  OperationPhase phase{R().life.BeginPause()};
  const bool idle = R().life.phase() == RecordingPhase::kIdle;
  CloseRegionFrame();
  PumpWait(kPauseWaitMs);
  // Idle, the press plays a file or drives the player. A recording started meanwhile (Record or
  // the hot key during the wait) is not paused by it.
  if (idle && R().life.phase() != RecordingPhase::kIdle) return;
  Panel().ShowPlayPauseButton(PlayPauseImage::kPlay);

  if (Panel().FocusRecordingsBrowser()) return;

  if (g_graphSet.HeldBy(GraphUser::kPlayer) && g_graphSet.m_pMC) {
    OAFilterState state = State_Stopped;
    if (SUCCEEDED(g_graphSet.m_pMC->GetState(10, &state))) {
      if (state == State_Stopped || state == State_Paused) {
        g_graphSet.Run();  // playback goes on
        return;
      }
      g_graphSet.m_pMC->Stop();
      // Its closing runs the graph reset. The press stops playback: playing the current file
      // again at once would only restart it in a new window.
      Panel().ClosePlayer();
      return;
    }
  }

  // Resume: a new segment for the same current file.
  if (!g_graphSet.HeldBy(GraphUser::kPlayer) && R().paused() && !g_settings.audioTrell) {
    Panel().ShowPlayPauseButton(PlayPauseImage::kPause);
    R().wasPaused = true;
    RecordOperation();
    return;
  }

  if (!R().active()) {
    IdlePlay();
    return;
  }
  if (g_settings.audioTrell) return;  // vidgrab's recordings are not paused

  R().wasPaused = true;
  SegmentEnd();
  R().life.SegmentsKept();
  if (WindowsMedia()) {
    PumpWait(kJoinWaitMs);
    if (!SegmentJoin()) {
      R().life.SegmentGone();
      StopOperation();
      ShowMessage("File cannot be paused.");
      return;
    }
  }

  uint64_t earlier = WindowsMedia() ? RecordingFileLengthOrZero(JoinedFilePath().c_str()) : 0;
  if (earlier == 0) earlier = RecordingFileLengthOrZero(g_currentFile.ansi);
  R().earlierSegmentBytes = earlier;
  Panel().ShowStatus("Recording Paused");
  Panel().ShowPlayPauseButton(PlayPauseImage::kRestart);
}

void SegmentEnd() {
  if (WindowsMedia()) {
    // No segment runs (Record pressed while paused): the joined file, which holds every
    // segment, becomes the current file again for the join that follows. While a graph holds
    // the current file nothing is moved.
    const std::string joined = JoinedFilePath();
    if (!R().segmentGraphBuilt && FileExists(joined.c_str()) &&
        DeleteIfPresent(g_currentFile.ansi))
      RenameFile(joined.c_str(), g_currentFile.ansi);
    DeleteIfPresent(MergeFilePath().c_str());
    Panel().ShowPlayPauseButton(PlayPauseImage::kRestart);
  }
  Panel().StopTicks();
  Panel().SetTitle(proto::kTitlePanel);
  Panel().Restore();
  PostMeterCommand(proto::kMeterRecordStop);
  GraphReset();
}

int SegmentJoin() {
  const std::string joined = JoinedFilePath();
  const std::string merge = MergeFilePath();
  const char* current = g_currentFile.ansi;

  if (!OpenableForReading(joined.c_str())) {
    // The first pause: the segment becomes the joined file; the next segment is recorded under
    // the current file's name again. If it cannot be moved aside the next segment would write
    // over it: the pause fails and the file stays whole.
    if (!FileExists(current)) return 1;
    return RenameFile(current, joined.c_str()) ? 1 : 0;
  }

  const uint64_t earlierBytes = RecordingFileLengthOrZero(joined.c_str());
  uint64_t segmentBytes = 0;
  const bool segmentReadable = RecordingFileLength(current, segmentBytes);
  if (!FileExists(current) || (segmentReadable && segmentBytes == 0)) {
    // The segment recorded nothing (its file is missing or empty): nothing to join.
    DeleteIfPresent(current);
    return 1;
  }
  ClipweldResult result;
  if (!RunClipweld(joined, current, merge, 0, result)) {
    KeepSegmentsApart();
    return 0;
  }
  PumpWait(kJoinWaitMs);
  // The inputs are deleted only when clipweld reported success and its output holds both
  // inputs' data (MergeHoldsBoth, or MergeSpansBoth when packing left it smaller); anything
  // less would lose part of the recording.
  uint64_t mergedBytes = 0;
  const bool merged = result.finished && result.exitCode == 0 &&
                      RecordingFileLength(merge.c_str(), mergedBytes) &&
                      (MergeHoldsBoth(earlierBytes, segmentBytes, mergedBytes) ||
                       MergeSpansBoth(RecordingFileDuration(joined.c_str()), RecordingFileDuration(current),
                                      RecordingFileDuration(merge.c_str())));
  if (!merged || !ReplaceFile(merge.c_str(), joined.c_str())) {
    KeepSegmentsApart();
    return 0;
  }
  DeleteIfPresent(current);  // its content is in the joined file now
  return 1;
}

int RunClipweld(const std::string& i1, const std::string& i2, const std::string& o, int32_t n,
                ClipweldResult& result) {
  result = ClipweldResult();
  const std::string program = std::string(ProgramFolder()) + "\\clipweld.exe";
  const std::string line = ClipweldCommandLine({o, i1, i2, n, proto::kTitleMainFrame});

  if (!OpenableForReading(i1.c_str())) {
    ShowMessage("Cannot open file 1");
    return 0;
  }
  if (!OpenableForReading(i2.c_str())) {
    ShowMessage("Cannot open file 2");
    return 0;
  }
  if (line.empty()) {
    ShowMessageF(MB_OK, "The file names cannot be passed to clipweld.exe: %s", i2.c_str());
    return 0;
  }

  STARTUPINFOA startup = {};
  GetStartupInfoA(&startup);
  // Our own standard handles and C runtime hand-over are not the child's.
  startup.cb = sizeof startup;
  startup.lpReserved = nullptr;
  startup.cbReserved2 = 0;
  startup.lpReserved2 = nullptr;
  startup.dwFlags = (startup.dwFlags & ~STARTF_USESTDHANDLES) | STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  std::vector<char> commandLine(line.begin(), line.end());
  commandLine.push_back('\0');
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    ShowMessage("Cannot find or open clipweld.exe");
    return 0;
  }
  FileHandle processHandle(process.hProcess);
  FileHandle threadHandle(process.hThread);

  for (int poll = 0; poll < kMaxPolls; ++poll) {
    PumpWait(kPollMs);
    DWORD code = 0;
    if (!GetExitCodeProcess(processHandle.get(), &code)) break;
    if (WaitForSingleObject(processHandle.get(), 0) == WAIT_OBJECT_0) {
      result.finished = true;
      result.exitCode = code;
      break;
    }
    if (QuitPending()) break;
  }
  if (!result.finished) {
    TerminateProcess(processHandle.get(), 1);
    WaitForSingleObject(processHandle.get(), 5000);
  }
  return 1;
}

void IdlePlay() {
  if (!g_currentFile.ansi[0]) {
    Panel().OpenRecordingsBrowser();
    return;
  }
  if (g_settings.player == 0) {
    Panel().PlayCurrentFile();  // an open player is given the focus, or the file when it is another
    return;
  }
  ShellExecuteA(nullptr, "open", g_currentFile.ansi, nullptr, nullptr, SW_SHOWNORMAL);
}
