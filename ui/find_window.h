// Top-level windows are addressed by exact title, looked up before every use.
#pragma once
#include "ui/win.h"

inline HWND FindWindowByTitle(const char* title) { return FindWindowA(nullptr, title); }
inline HWND FindWindowByTitle(const wchar_t* title) { return FindWindowW(nullptr, title); }

// How long a synchronous message to another program's window may take. A program that does not
// answer by then is treated as gone, so a hung peer never freezes ours.
constexpr UINT kProgramReplyMs = 3000;

// Sends to a window of another program and waits at most `timeoutMs` for its answer. False when
// the window is gone, hung or did not answer in time.
inline bool SendToProgram(HWND window, UINT message, WPARAM wp, LPARAM lp,
                          UINT timeoutMs = kProgramReplyMs, DWORD_PTR* result = nullptr) {
  DWORD_PTR answer = 0;
  const bool answered =
      SendMessageTimeoutA(window, message, wp, lp, SMTO_ABORTIFHUNG, timeoutMs, &answer) != 0;
  if (result) *result = answered ? answer : 0;
  return answered;
}
