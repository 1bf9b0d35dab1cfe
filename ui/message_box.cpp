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
// activated. Only the box itself is raised: the first dialog window this thread creates after the
// hook is set is the box (a dialog opened while it shows, from its message loop, stays as it is).
// Each thread that shows boxes (the update check's does) keeps its own.
struct TopmostHook {
  HHOOK hook = nullptr;
  HWND box = nullptr;
};
thread_local TopmostHook g_topmost;

bool IsDialogClass(HWND window) {
  char cls[16];
  return GetClassNameA(window, cls, sizeof cls) && !lstrcmpA(cls, "#32770");
}

LRESULT CALLBACK RaiseMessageBox(int code, WPARAM wp, LPARAM lp) {
  HWND window = reinterpret_cast<HWND>(wp);
  if (code == HCBT_CREATEWND && !g_topmost.box && IsDialogClass(window)) g_topmost.box = window;
  if (code == HCBT_ACTIVATE && window == g_topmost.box)
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return CallNextHookEx(g_topmost.hook, code, wp, lp);
}
}  // namespace

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

int ShowMessage(const char* text, unsigned buttons) {
  if (Hook()) return Hook()(text, buttons);
  const TopmostHook outer = g_topmost;  // a box shown from inside another box's message loop
  g_topmost.box = nullptr;
  g_topmost.hook = SetWindowsHookExA(WH_CBT, RaiseMessageBox, nullptr, GetCurrentThreadId());
  int pressed =
      MessageBoxA(nullptr, text, proto::kMessageBoxCaption,
                  buttons | MB_ICONEXCLAMATION | MB_TASKMODAL | MB_TOPMOST | MB_SETFOREGROUND);
  if (g_topmost.hook) UnhookWindowsHookEx(g_topmost.hook);
  g_topmost = outer;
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
