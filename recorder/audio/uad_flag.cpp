#include "recorder/audio/uad_flag.h"

#include "ui/win.h"
#include <shellapi.h>

#include <string>

#include "protocol/names.h"
#include "recorder/audio/level_meter.h"
#include "ui/find_window.h"
#include "ui/message_box.h"
#include "ui/program_folder.h"

bool g_uadActive = false;

void LaunchRelayProgram() {
  const std::string program = std::string(ProgramFolder()) + "\\auxrelay.exe";
  ShellExecuteA(nullptr, "open", program.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

int StartRelayProgram() {
  // A relay that runs already is not started a second time.
  if (!FindWindowByTitle(proto::kTitleRelay)) {
    LaunchRelayProgram();
    if (!WaitForProgramWindow(proto::kTitleRelay)) {
      ShowMessage("Cannot open program AudioTrell.exe. Cannot run the sound test");
      return 0;
    }
  }
  g_uadActive = true;
  if (HWND relay = FindWindowByTitle(proto::kTitleRelay)) {
    SetWindowPos(relay, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ShowWindow(relay, SW_HIDE);
  }
  return 1;
}

void CloseRelayWindow() {
  // Sent, so the relay is gone (or closing) when this returns; a hung relay does not hang us.
  if (HWND relay = FindWindowByTitle(proto::kTitleRelay))
    SendToProgram(relay, WM_CLOSE, 0, 0, 5000);
}

void PostCloseRelayWindow() {
  if (HWND relay = FindWindowByTitle(proto::kTitleRelay)) PostMessageA(relay, WM_CLOSE, 0, 0);
}
