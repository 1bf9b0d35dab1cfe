/*
 * Starts a program with its own folder as the working directory, waits for it or kills it, and
 * closes its handles on destruction. WaitForWindow polls for a window by exact title.
 */
#include "tests/support/process.h"

Process::~Process() {
  Kill();
  if (info_.hProcess) CloseHandle(info_.hProcess);
  if (info_.hThread) CloseHandle(info_.hThread);
}

bool Process::Start(const std::string& exe, const std::string& args) {
  // Quoting the path keeps spaces in it intact. Arguments follow after one space.
  std::string commandLine = "\"" + exe + "\"" + (args.empty() ? "" : " " + args);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  // Everything before the last backslash. A path without one gives the whole string.
  std::string folder = exe.substr(0, exe.rfind('\\'));
  // CreateProcessA takes a writable command-line buffer, hence &commandLine[0].
  return CreateProcessA(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &info_) != 0;
}

DWORD Process::Wait(unsigned timeoutMs) {
  if (!info_.hProcess) return STILL_ACTIVE;
  // A timeout and a failed wait both report STILL_ACTIVE.
  if (WaitForSingleObject(info_.hProcess, timeoutMs) != WAIT_OBJECT_0) return STILL_ACTIVE;
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(info_.hProcess, &code);
  return code;
}

void Process::Kill() {
  // Terminates the process only while it still runs, then waits up to 5 s for it to end.
  if (info_.hProcess && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(info_.hProcess, 1);
    WaitForSingleObject(info_.hProcess, 5000);
  }
}

HWND WaitForWindow(const char* title, unsigned timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (HWND w = FindWindowA(nullptr, title)) return w;
    // Checks every 50 ms until the time limit has passed.
    if (GetTickCount() - start > timeoutMs) return nullptr;
    Sleep(50);
  }
}
