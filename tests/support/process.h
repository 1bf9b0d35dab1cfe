// Starting and watching the programs under test as separate processes.
#pragma once
#include <string>

#include "ui/win.h"

class Process {
 public:
  ~Process();
  bool Start(const std::string& exe, const std::string& args = "");
  // Exit code, or STILL_ACTIVE when the process did not end within timeoutMs.
  DWORD Wait(unsigned timeoutMs);
  void Kill();
  HANDLE handle() const { return info_.hProcess; }

 private:
  PROCESS_INFORMATION info_ = {};
};

// Polls for a top-level window with this exact title.
HWND WaitForWindow(const char* title, unsigned timeoutMs);
