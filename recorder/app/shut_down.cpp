#include "recorder/app/shut_down.h"

#include <objbase.h>

#include "protocol/names.h"
#include "recorder/engine/external_recorder.h"
#include "recorder/engine/graph_set.h"
#include "recorder/engine/recording_control.h"
#include "recorder/region/region_services.h"
#include "ui/find_window.h"
#include "ui/message_box.h"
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
  EndVidgrabAtShutDown();  // "packet ready" 100 to vidgrab, then a second's grace
  PostCloseTo(proto::kTitleMeter);
  if (g_graphSet.m_pMC) g_graphSet.m_pMC->Stop();
  // Every filter and interface of the graph set is released; nothing is created again.
  g_graphSet.RemoveAndReleaseFilters();
  g_graphSet.ReleaseInterfaces();
  CoUninitialize();
  PostCloseTo(proto::kTitleRelay);
  ExitProcess(0);
}
