#include "ui/pump_wait.h"

#include "ui/app.h"
#include "ui/win.h"

void PumpWait(unsigned ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        PostQuitMessage(int(msg.wParam));
        return;
      }
      DispatchWithDialogs(msg);
    }
    DWORD elapsed = GetTickCount() - start;
    if (elapsed > ms) return;
    // Block until the next message or the deadline instead of spinning: messages are still
    // dispatched as soon as they arrive.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - elapsed + 1, QS_ALLINPUT);
  }
}
