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
}  // namespace

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

int ShowMessage(const char* text, unsigned buttons) {
  if (Hook()) return Hook()(text, buttons);
  return MessageBoxA(nullptr, text, proto::kMessageBoxCaption,
                     buttons | MB_ICONEXCLAMATION | MB_TASKMODAL | MB_TOPMOST | MB_SETFOREGROUND);
}

int ShowMessageF(unsigned buttons, const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return ShowMessage(text, buttons);
}
