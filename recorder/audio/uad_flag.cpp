#include "recorder/audio/uad_flag.h"

#include "protocol/names.h"
#include "ui/find_window.h"

bool g_uadActive = false;

void CloseRelayWindow() {
  // Sent, so the relay is gone (or closing) when this returns; a hung relay does not hang us.
  if (HWND relay = FindWindowByTitle(proto::kTitleRelay))
    SendToProgram(relay, WM_CLOSE, 0, 0, 5000);
}
