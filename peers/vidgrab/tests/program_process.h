// Test helpers for the stand-in programs: starting one as a separate process with a wide
// command line (as the recorder starts them), waiting for it, the output folder that the check
// script reads afterwards, and a message-pumping wait.
#pragma once
#include "ui/win.h"

#include <string>

namespace peer_tests {

// "<build>\peers\programs\<name>.exe".
std::wstring ProgramPath(const wchar_t* name);

class ProgramProcess {
 public:
  ~ProgramProcess();
  // commandLine is passed as it is (with or without the program's name in front).
  bool Start(const std::wstring& program, const std::wstring& commandLine, WORD show = SW_SHOWNORMAL);
  // The exit code, or STILL_ACTIVE when it did not end within timeoutMs.
  DWORD Wait(DWORD timeoutMs);
  void Kill();
  HANDLE handle() const { return info_.hProcess; }

 private:
  PROCESS_INFORMATION info_ = {};
};

// The folder named by TAVLO_PROGRAMS_OUT (the check script's), else the temporary folder.
std::wstring OutputFolder();
// Appends a line to expect.txt in the output folder: what the check script verifies.
void Expect(const std::string& line);

// Dispatches this thread's messages for ms milliseconds, or until done() is true.
template <typename Done>
bool PumpUntil(DWORD ms, Done done) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (done()) return true;
    if (GetTickCount() - start >= ms) return false;
    Sleep(10);
  }
}
inline void Pump(DWORD ms) {
  PumpUntil(ms, [] { return false; });
}

// A top-level window with this exact title within timeoutMs (messages pumped meanwhile).
HWND WaitForWindow(const wchar_t* title, DWORD timeoutMs);
bool FileExists(const std::wstring& path);
uint64_t FileSize(const std::wstring& path);
std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& text);

}  // namespace peer_tests
