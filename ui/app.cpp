/*
 * Holds the running Application and a process-wide list of modeless dialogs. Run records the
 * instance, calls InitInstance and pumps messages through DispatchWithDialogs, which offers each
 * message to the registered dialogs first.
 */
#include "ui/app.h"

#include <algorithm>
#include <vector>

Application* Application::current_ = nullptr;

namespace {
std::vector<HWND>& Modeless() {
  // A function-local static, so the list exists before any dialog registers, whatever the order of
  // static initialisation.
  static std::vector<HWND> dialogs;
  return dialogs;
}
}  // namespace

HINSTANCE AppInstance() {
  // Before Run sets current_, or with no Application at all, the executable's own module handle is
  // used.
  if (Application::Current() && Application::Current()->instance())
    return Application::Current()->instance();
  return GetModuleHandleA(nullptr);
}

void RegisterModelessDialog(HWND dialog) { Modeless().push_back(dialog); }

void UnregisterModelessDialog(HWND dialog) {
  auto& v = Modeless();
  // Erases every copy of the handle, so a dialog registered twice is removed in one call.
  v.erase(std::remove(v.begin(), v.end(), dialog), v.end());
}

void DispatchWithDialogs(MSG& msg) {
  // IsWindow skips handles destroyed without being unregistered. The first dialog that takes the
  // message ends the dispatch.
  for (HWND dialog : Modeless())
    if (IsWindow(dialog) && IsDialogMessageA(dialog, &msg)) return;
  TranslateMessage(&msg);
  DispatchMessageA(&msg);
}

int Application::Run(HINSTANCE instance) {
  instance_ = instance;
  current_ = this;
  if (!InitInstance()) return 0;
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchWithDialogs(msg);
  return int(msg.wParam);
}
