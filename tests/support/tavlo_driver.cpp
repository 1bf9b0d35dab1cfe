/*
 * Drives the recorder from a test as a user would. ProgramFolder copies the built programs and
 * sounds into a temporary folder and writes a settings file there. RunningTavlo starts the program
 * from that folder and finds its panel and settings window. The free helpers read window text and
 * sizes, post mouse messages and poll with Eventually. Start must run before the other
 * RunningTavlo methods, because they use the panel, settings and status handles it fills in.
 */
#include "tests/support/tavlo_driver.h"

#include <gtest/gtest.h>

#include "protocol/names.h"
#include "recorder/settings/settings_text.h"

std::string BuildFile(const char* name) { return std::string(TAVLO_BUILD_DIR) + "\\" + name; }

SettingsRecord RecordableSettings() {
  SettingsRecord s;
  s.protocol = 1;
  s.videoBitrate = 1200;
  s.audioBitrate = 64;
  s.frameRate = 15;
  s.audioTestDone = 1;
  CopyToField(s.audioSource, sizeof s.audioSource, "Tavlo Wave Capture");
  CopyToField(s.audioInput, sizeof s.audioInput, "Stereo Mix");
  CopyToField(s.audioOutput, sizeof s.audioOutput, "Capture");
  return s;
}

ProgramFolder::ProgramFolder(SettingsRecord s) {
  // Each program file lands next to Tavlo.exe under its bare name, so the level meter moves from
  // its peers\\programs subfolder to the top of the folder.
  CopyFileA(BuildFile("Tavlo.exe").c_str(), exe().c_str(), FALSE);
  CopyFileA(BuildFile("auxrelay.exe").c_str(), folder_.File("auxrelay.exe").c_str(), FALSE);
  CopyFileA(BuildFile("sndtap.dll").c_str(), folder_.File("sndtap.dll").c_str(), FALSE);
  CopyFileA(BuildFile("peers\\programs\\sonvu.exe").c_str(), folder_.File("sonvu.exe").c_str(),
            FALSE);
  for (const char* sound : {"AudioTest.wav", "AudioTest_2.wav"})
    CopyFileA((std::string(TAVLO_SOURCE_DIR) + "\\recorder\\resources\\sounds\\" + sound).c_str(),
              folder_.File(sound).c_str(), FALSE);
  // A folder the test chose is kept (a small drive, a missing or read-only folder).
  if (!s.recordingFolder[0]) CopyToField(s.recordingFolder, sizeof s.recordingFolder, recordings_.path());
  // The settings file is written after the recording folder is chosen, so Saved() reads back that
  // folder unless the program changes it.
  WriteTextFile(settingsFile(), FormatSettingsText(s));
}

SettingsRecord ProgramFolder::Saved() const {
  std::string text;
  ReadTextFile(settingsFile(), text);
  SettingsRecord s;
  // A missing settings file leaves the text empty, so the record is whatever ApplySettingsText
  // makes of an empty text on a default SettingsRecord.
  ApplySettingsText(text, s);
  return s;
}

std::string TextOf(HWND w) {
  char text[1024] = {};
  // SMTO_ABORTIFHUNG gives up on a hung window, and the 2 s timeout gives up on a slow one,
  // leaving the zeroed buffer empty; a null window also yields "".
  if (w)
    SendMessageTimeoutA(w, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                        SMTO_ABORTIFHUNG, 2000, nullptr);
  return text;
}

RECT RectOf(HWND w) {
  RECT r = {};
  GetWindowRect(w, &r);
  return r;
}

uint64_t FileSizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  // Joins the two 32-bit halves: a high part of 1 and a low part of 0 give 4294967296 bytes. A
  // missing file gives 0.
  return (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void PostMouse(HWND w, UINT msg, int x, int y) {
  POINT p = {x, y};
  // The message carries client coordinates but SetCursorPos takes screen coordinates, so the point
  // is converted first.
  ClientToScreen(w, &p);
  SetCursorPos(p.x, p.y);
  // MK_LBUTTON is set on every message except the release, as it is while the real button is held.
  PostMessageA(w, msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, y));
}

void ClickAt(HWND w, int x, int y) {
  PostMouse(w, WM_LBUTTONDOWN, x, y);
  PostMouse(w, WM_LBUTTONUP, x, y);
}

std::vector<HWND> WindowsOf(HANDLE process) {
  struct Find {
    DWORD pid;
    std::vector<HWND> found;
  } find{GetProcessId(process), {}};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* f = reinterpret_cast<Find*>(p);
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == f->pid && IsWindowVisible(w)) f->found.push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&find));
  return find.found;
}

HWND WaitForWindowOf(HANDLE process, int w, int h, unsigned timeoutMs, HWND owner) {
  HWND found = nullptr;
  Eventually(
      [&] {
        for (HWND win : WindowsOf(process)) {
          RECT r = RectOf(win);
          // Compares the outer size, frame included, as GetWindowRect gives it; the first match in
          // enumeration order wins.
          if (r.right - r.left == w && r.bottom - r.top == h &&
              (!owner || GetWindow(win, GW_OWNER) == owner))
            return (found = win) != nullptr;
        }
        return false;
      },
      timeoutMs);
  return found;
}

void RunningTavlo::Start(const ProgramFolder& program) {
  ASSERT_TRUE(process.Start(program.exe()));
  panel = WaitForWindow(proto::kTitlePanel, 20000);
  ASSERT_NE(panel, nullptr);
  // The first tick starts the level meter and waits for its window (up to 20 s) before it makes
  // the settings window.
  settings = WaitForWindow("Vendral Settings", 25000);
  ASSERT_NE(settings, nullptr);
  // The status line is a child of the panel rather than of the settings window, so it is not
  // looked up through item().
  status = GetDlgItem(panel, kStatusLine);
}

void RunningTavlo::OpenSettings() {
  ClickAt(panel, kSettingsButton.x, kSettingsButton.y);
  // Waits up to Eventually's default 5 s for the settings window, made at start, to become
  // visible.
  ASSERT_TRUE(Eventually([&] { return IsWindowVisible(settings) != FALSE; }));
}

void RunningTavlo::Press(int button) {
  // Posts the notification a clicked button sends its parent, without moving the pointer; the call
  // returns before the dialog handles it.
  PostMessageA(settings, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), LPARAM(item(button)));
}

void RunningTavlo::Choose(int list, int index) {
  // CB_SETCURSEL raises no notification of its own, so the CBN_SELCHANGE the dialog reacts to is
  // sent by hand. Both messages are sent synchronously.
  SendMessageA(item(list), CB_SETCURSEL, index, 0);
  SendMessageA(settings, WM_COMMAND, MAKEWPARAM(list, CBN_SELCHANGE), LPARAM(item(list)));
}

std::string RunningTavlo::WaitForRecording(unsigned timeoutMs) {
  const std::string prefix = "Recording: ";
  // rfind starting at position 0 can only match at the start, so this tests for the prefix.
  if (!Eventually([&] { return TextOf(status).rfind(prefix, 0) == 0; }, timeoutMs)) return {};
  // The status is read a second time, so a text that changes between the two reads gives the newer
  // name.
  return TextOf(status).substr(prefix.size());
}

void RunningTavlo::End() {
  PostMessageA(panel, WM_CLOSE, 0, 0);
  // The process must exit with code 0 within 10 s of the close.
  EXPECT_EQ(process.Wait(10000), 0u);
}
