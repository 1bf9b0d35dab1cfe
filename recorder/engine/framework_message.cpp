#include "recorder/engine/framework_message.h"

#include "ui/win.h"

namespace {
FrameworkMessageHook& Hook() {
  static FrameworkMessageHook hook;
  return hook;
}
}  // namespace

void SetFrameworkMessageHook(FrameworkMessageHook hook) { Hook() = std::move(hook); }

void ShowFrameworkMessage(const char* text) {
  if (Hook()) {
    Hook()(text ? text : "");
    return;
  }
  // Owned by the thread's active window, as a framework box is by the application's window.
  MessageBoxA(GetActiveWindow(), text ? text : "", kApplicationCaption, MB_OK);
}
