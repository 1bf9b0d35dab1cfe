#include "ui/message_box.h"

#include <cstdarg>
#include <cstdio>

#include "protocol/names.h"
#include "ui/win.h"

namespace {
MessageBoxHook& Hook() {
  static MessageBoxHook hook;
  return hook;
}

// Not every platform honours MB_TOPMOST (Wine ignores it): raise the box ourselves when it is
// activated. Only boxes of this thread are seen; each thread that shows boxes (the update check's
// does) keeps its own.
thread_local HHOOK g_topmostHook = nullptr;

LRESULT CALLBACK RaiseMessageBox(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_ACTIVATE) {
    HWND window = reinterpret_cast<HWND>(wp);
    char cls[16];
    if (GetClassNameA(window, cls, sizeof cls) && !lstrcmpA(cls, "#32770"))
      SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  return CallNextHookEx(g_topmostHook, code, wp, lp);
}
}  // namespace

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

int ShowMessage(const char* text, unsigned buttons) {
  if (Hook()) return Hook()(text, buttons);
  HHOOK outer = g_topmostHook;  // a box shown from inside another box's message loop
  g_topmostHook = SetWindowsHookExA(WH_CBT, RaiseMessageBox, nullptr, GetCurrentThreadId());
  int pressed =
      MessageBoxA(nullptr, text, proto::kMessageBoxCaption,
                  buttons | MB_ICONEXCLAMATION | MB_TASKMODAL | MB_TOPMOST | MB_SETFOREGROUND);
  if (g_topmostHook) UnhookWindowsHookEx(g_topmostHook);
  g_topmostHook = outer;
  return pressed;
}

int ShowMessageF(unsigned buttons, const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return ShowMessage(text, buttons);
}
