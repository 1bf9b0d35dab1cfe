#include "recorder/app/shut_down.h"

#include <objbase.h>

#include "protocol/names.h"
#include "recorder/app/panel_actions.h"
#include "recorder/region/region_services.h"
#include "ui/find_window.h"
#include "ui/message_box.h"
#include "ui/pump_wait.h"
#include "ui/win.h"

namespace {

const char kCloseWhileRecording[] = "Recording is active. Would you like to close program now?";

void PostCloseTo(const char* title) {
  if (HWND w = FindWindowByTitle(title)) PostMessageA(w, WM_CLOSE, 0, 0);
}

bool KeepRecording() {
  return RecordingActive() && ShowMessage(kCloseWhileRecording, MB_YESNO) == IDNO;
}

}  // namespace

void CloseConfirmation() {
  if (KeepRecording()) return;
  ShutDownRoutine();
}

void ShutDownRoutine() {
  PostCloseTo(proto::kTitleRecordStop);
  CloseRegionFrame();  // commits the marker rectangle when the frame is open
  if (KeepRecording()) return;
  if (HWND vidgrab = FindWindowByTitle(proto::kTitleVidgrab)) {
    // Finish and close. A vidgrab that does not answer must not keep the recorder from ending.
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(vidgrab, RegisterWindowMessageA(proto::kMsgPacketReady),
                        proto::kVidgrabFinish, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
    PumpWait(1000);
  }
  PostCloseTo(proto::kTitleMeter);
  StopAndReleaseGraphSetAtExit();
  CoUninitialize();
  PostCloseTo(proto::kTitleRelay);
  ExitProcess(0);
}
