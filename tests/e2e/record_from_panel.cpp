// Records with a running Tavlo as a user does: presses Record on the panel, watches the status
// line and the recording info box once a second, presses Record again to stop, and reports the
// file. Used by ./run --record and by the end-to-end test of a recording.
//
//   record_from_panel [-p PAUSES] SECONDS PROGRAM_FOLDER [SOUND]
//
// With SOUND (a WAV file), the sound plays in a loop while the recording runs. With -p, the
// recording is paused PAUSES times with the panel's Play/Pause button, evenly through SECONDS of
// recording, and resumed about 1.5 s later each time ("pause=" and "resume=" lines).
// Prints what the panel shows, then "file=<path of the recording>" and "stopped=<status>".
// Exit code 0 when a recording started and stopped without any message box.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "protocol/names.h"
#include "recorder/settings/settings_text.h"
#include "tests/support/tavlo_driver.h"
#include "tests/support/message_box_driver.h"
#include "tests/support/temp_folder.h"
#include "ui/win.h"
#include <mmsystem.h>

namespace {

// One line per box that appeared: every box of the recorder is a failure for this run.
bool g_boxSeen = false;
void AnswerBoxes() {
  FoundMessageBox box;
  while (WaitForTavloMessageBox(0, box)) {
    std::printf("message box: %s\n", box.text.c_str());
    std::fflush(stdout);
    g_boxSeen = true;
    PressMessageBoxButton(box.box, IDOK) || PressMessageBoxButton(box.box, IDYES);
    Sleep(200);
  }
}

template <class F>
bool WaitFor(unsigned timeoutMs, F condition) {
  const DWORD start = GetTickCount();
  while (!condition()) {
    AnswerBoxes();
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(100);
  }
  return true;
}

int Fail(const char* what) {
  std::printf("FAILED: %s\n", what);
  return 1;
}

// Presses Play/Pause and waits for the status line to begin with `expect`.
bool PressPlayPause(HWND panel, HWND status, const std::string& expect, const char* what) {
  ClickAt(panel, RunningTavlo::kPlayPauseButton.x, RunningTavlo::kPlayPauseButton.y);
  if (!WaitFor(60000, [&] { return TextOf(status).rfind(expect, 0) == 0; })) {
    std::printf("status: %s\n", TextOf(status).c_str());
    return false;
  }
  std::printf("%s=%s\n", what, TextOf(status).c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int pauses = 0;
  if (argc > 2 && std::string(argv[1]) == "-p") {
    pauses = std::atoi(argv[2]);
    argc -= 2;
    argv += 2;
  }
  if (argc < 3 || pauses < 0) return Fail("usage: record_from_panel [-p PAUSES] SECONDS PROGRAM_FOLDER");
  const int seconds = std::atoi(argv[1]);
  const std::string program = argv[2];
  setvbuf(stdout, nullptr, _IONBF, 0);

  HWND panel = nullptr;
  if (!WaitFor(60000, [&] { return (panel = FindWindowA(nullptr, proto::kTitlePanel)) != nullptr; }))
    return Fail("the panel did not appear");
  // Recordings start once the settings window exists (the panel's first tick creates it).
  if (!WaitFor(20000, [] { return FindWindowA(nullptr, "Vendral Settings") != nullptr; }))
    return Fail("the settings window was not created");
  Sleep(500);
  HWND status = GetDlgItem(panel, RunningTavlo::kStatusLine);
  std::printf("panel: %s\n", TextOf(status).c_str());

  std::string folder;
  {
    std::string bytes;
    SettingsRecord s;
    if (!ReadTextFile(program + "\\Settings.ini", bytes)) return Fail("no Settings.ini");
    ApplySettingsText(bytes, s);
    folder = s.recordingFolder;
  }

  ClickAt(panel, RunningTavlo::kRecordButton.x, RunningTavlo::kRecordButton.y);
  const std::string recordingPrefix = "Recording: ";
  if (!WaitFor(30000, [&] { return TextOf(status).rfind(recordingPrefix, 0) == 0; })) {
    std::printf("status: %s\n", TextOf(status).c_str());
    return Fail("the recording did not start");
  }
  const std::string name = TextOf(status).substr(recordingPrefix.size());
  if (argc > 3 && !PlaySoundA(argv[3], nullptr, SND_ASYNC | SND_FILENAME | SND_LOOP | SND_NODEFAULT))
    return Fail("the sound does not play");
  DWORD started = GetTickCount();
  DWORD recordedMs = 0;  // before the last resume
  int paused = 0;
  std::string lastInfo;
  while (recordedMs + (GetTickCount() - started) < DWORD(seconds) * 1000) {
    AnswerBoxes();
    if (paused < pauses &&
        recordedMs + (GetTickCount() - started) >= DWORD(seconds) * 1000 * (paused + 1) / (pauses + 1)) {
      recordedMs += GetTickCount() - started;
      if (!PressPlayPause(panel, status, "Recording Paused", "pause"))
        return Fail("the recording did not pause");
      Sleep(1500);
      if (!PressPlayPause(panel, status, recordingPrefix, "resume"))
        return Fail("the recording did not resume");
      started = GetTickCount();
      ++paused;
      continue;
    }
    std::string info = TextOf(GetDlgItem(panel, RunningTavlo::kInfoBox));
    for (char& c : info)
      if (c == '\r' || c == '\n') c = ' ';
    if (info != lastInfo) std::printf("%s | %s\n", TextOf(status).c_str(), info.c_str());
    lastInfo = info;
    Sleep(250);
  }

  if (argc > 3) PlaySoundA(nullptr, nullptr, 0);
  ClickAt(panel, RunningTavlo::kRecordButton.x, RunningTavlo::kRecordButton.y);
  const std::string stoppedPrefix = "Recording Stopped: ";
  if (!WaitFor(30000, [&] { return TextOf(status).rfind(stoppedPrefix, 0) == 0; }))
    return Fail("the recording did not stop");
  std::printf("stopped=%s\n", TextOf(status).c_str());
  std::printf("file=%s\\%s\n", folder.c_str(), name.c_str());

  PostMessageA(panel, WM_CLOSE, 0, 0);  // the panel's close is the program's shut-down
  return g_boxSeen ? Fail("the recorder showed a message") : 0;
}
