/*
 * Starts, watches and stops the outside vidgrab recorder. StartVidgrab gathers the current file,
 * settings and region into a command line, launches the program and keeps its process handle.
 * VidgrabEnded polls that handle without waiting. Closing and stopping find the window by title,
 * send it a registered message, then pump messages while giving it time.
 */
#include "recorder/engine/external_recorder.h"

#include "ui/win.h"
#include <shellapi.h>

#include <string>

#include "protocol/names.h"
#include "recorder/engine/recording_state.h"
#include "recorder/engine/vidgrab_command.h"
#include "recorder/region/region_state.h"
#include "recorder/settings/settings_file.h"
#include "ui/find_window.h"
#include "ui/handles.h"
#include "ui/message_box.h"
#include "ui/program_folder.h"
#include "ui/pump_wait.h"
#include "ui/registered_message.h"

namespace {

// The vidgrab this recorder started last: how it ended tells a failed write from a finished file.
FileHandle g_vidgrabProcess;

void SendToVidgrab(const char* message) {
  // The registered message carries kVidgrabFinish as its wParam, and nothing is sent when the
  // window is missing.
  if (HWND vidgrab = FindWindowByTitle(proto::kTitleVidgrab))
    SendToProgram(vidgrab, RegisteredMessage(message), proto::kVidgrabFinish, 0);
}

}  // namespace

int CloseRunningVidgrab() {
  if (!FindWindowByTitle(proto::kTitleVidgrab)) return 1;
  SendToVidgrab(proto::kMsgScreenCapture);
  PumpWait(1000);
  // After the first second, the window is checked up to 11 times about 100 ms apart, so vidgrab
  // gets roughly two seconds in all before the message.
  for (int checks = 1;; ++checks) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      // A WM_QUIT taken from the queue is posted again so that the main loop still ends, and the
      // wait stops there.
      if (msg.message == WM_QUIT) {
        PostQuitMessage(int(msg.wParam));
        return 1;
      }
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (!FindWindowByTitle(proto::kTitleVidgrab)) return 1;
    if (checks == 11) {
      ShowMessage("Unable to start recording. Cannot close program vidgrab.exe");
      return 0;
    }
    Sleep(100);
  }
}

int StartVidgrab() {
  VidgrabArgs a;
  a.file = g_currentFile.ansi;
  a.protocol = g_settings.protocol;
  a.videoBitrate = g_settings.videoBitrate;
  a.audioBitrate = g_settings.audioBitrate;
  a.frameRate = g_settings.frameRate;
  a.videoAccel = g_settings.videoAccel;
  a.xLeft = g_region.xLeft;
  a.yTop = g_region.yTop;
  a.xRight = g_region.xRight;
  a.yBottom = g_region.yBottom;
  a.window = proto::kTitlePanel;
  a.audioOnly = g_settings.audioOnly;
  const std::string parameters = VidgrabCommandLine(a);
  if (parameters.empty()) {
    ShowMessageF(MB_OK, "Unable to start recording. The file name cannot be passed to vidgrab.exe: %s",
                 g_currentFile.ansi);
    return 0;
  }
  const std::string program = std::string(ProgramFolder()) + "\\vidgrab.exe";
  SHELLEXECUTEINFOA info = {};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = "open";
  info.lpFile = program.c_str();
  info.lpParameters = parameters.c_str();
  info.nShow = SW_SHOWNORMAL;
  // The previous handle is released first; when the launch fails no handle is kept, so
  // VidgrabEnded reports false.
  g_vidgrabProcess.reset();
  if (ShellExecuteExA(&info)) g_vidgrabProcess.reset(info.hProcess);
  return 1;
}

bool VidgrabEnded(unsigned long& exitCode) {
  if (!g_vidgrabProcess || WaitForSingleObject(g_vidgrabProcess.get(), 0) != WAIT_OBJECT_0)
    return false;
  DWORD code = 0;
  if (!GetExitCodeProcess(g_vidgrabProcess.get(), &code)) return false;
  exitCode = code;
  return true;
}

void StopVidgrab() {
  if (!FindWindowByTitle(proto::kTitleVidgrab)) return;
  SendToVidgrab(proto::kMsgScreenCapture);
  PumpWait(1000);
}

void EndVidgrabAtShutDown() {
  if (!FindWindowByTitle(proto::kTitleVidgrab)) return;
  SendToVidgrab(proto::kMsgPacketReady);
  PumpWait(1000);
}
