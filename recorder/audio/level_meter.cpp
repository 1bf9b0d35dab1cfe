/*
 * Starts, commands and closes the separate meter program, which each call finds by its window
 * title and skips when absent. PostMeterCommand queues a command without waiting, while
 * SendMeterCommand waits for delivery through SendToProgram.
 */
#include "recorder/audio/level_meter.h"

#include "ui/win.h"
#include <shellapi.h>

#include <string>

#include "protocol/names.h"
#include "ui/find_window.h"
#include "ui/message_box.h"
#include "ui/program_folder.h"
#include "ui/pump_wait.h"
#include "ui/registered_message.h"

namespace {
constexpr int kProgramWaitSeconds = 20;
bool g_meterStarted = false;
}  // namespace

void PostMeterCommand(unsigned command, long value) {
  if (HWND meter = FindWindowByTitle(proto::kTitleMeter))
    PostMessageA(meter, RegisteredMessage(proto::kMsgTavlo), command, value);
}

void SendMeterCommand(unsigned command, long value) {
  if (HWND meter = FindWindowByTitle(proto::kTitleMeter))
    SendToProgram(meter, RegisteredMessage(proto::kMsgTavlo), command, value);
}

void StartMeterProgram(const char* parameters, int show) {
  const std::string program = std::string(ProgramFolder()) + "\\sonvu.exe";
  // The show flag lets the audio test start the meter hidden and the start-up start it shown.
  ShellExecuteA(nullptr, "open", program.c_str(), parameters, nullptr, show);
}

void CloseMeterProgram() {
  if (HWND meter = FindWindowByTitle(proto::kTitleMeter)) PostMessageA(meter, WM_CLOSE, 0, 0);
}

// Polls once a second for up to 20 seconds while pumping messages, with one last look after the
// final wait.
bool WaitForProgramWindow(const char* title) {
  for (int second = 0; second < kProgramWaitSeconds; ++second) {
    if (FindWindowByTitle(title)) return true;
    PumpWait(1000);
  }
  return FindWindowByTitle(title) != nullptr;
}

// g_meterStarted records that a meter window existed or appeared; nothing in this file clears it.
void StartMeterAtStartUp() {
  if (FindWindowByTitle(proto::kTitleMeter)) {
    g_meterStarted = true;
    return;
  }
  StartMeterProgram(" mini_wnd", SW_SHOWNORMAL);
  if (WaitForProgramWindow(proto::kTitleMeter))
    g_meterStarted = true;
  else
    ShowMessage("Cannot open program sonvu.exe.");
}

bool MeterStarted() { return g_meterStarted; }
