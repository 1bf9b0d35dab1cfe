#include "recorder/audio/level_meter.h"

#include "ui/win.h"
#include <shellapi.h>

#include <string>

#include "protocol/names.h"
#include "ui/find_window.h"
#include "ui/program_folder.h"
#include "ui/registered_message.h"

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
  ShellExecuteA(nullptr, "open", program.c_str(), parameters, nullptr, show);
}

void CloseMeterProgram() {
  if (HWND meter = FindWindowByTitle(proto::kTitleMeter)) PostMessageA(meter, WM_CLOSE, 0, 0);
}
