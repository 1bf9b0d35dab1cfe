// Tavlo driven from outside as a user drives it: a program folder of its own, its windows found
// on the screen, and the messages the mouse makes posted to them.
#pragma once
#include <string>
#include <vector>

#include "recorder/settings/settings_record.h"
#include "tests/support/process.h"
#include "tests/support/temp_folder.h"
#include "ui/win.h"

// A file of the build folder under test, as Wine names it.
std::string BuildFile(const char* name);

// Settings that record Windows Media 9 with the stand-ins and need no audio test.
SettingsRecord RecordableSettings();

// A program folder with Tavlo.exe, auxrelay.exe, the level meter sonvu.exe, the audio test's
// sounds and a settings file that records into a folder of its own (or the settings' own
// Recording Folder when they name one).
class ProgramFolder {
 public:
  explicit ProgramFolder(SettingsRecord s = RecordableSettings());
  std::string exe() const { return folder_.File("Tavlo.exe"); }
  std::string settingsFile() const { return folder_.File("Settings.ini"); }
  std::string recordings() const { return recordings_.path(); }
  std::string File(const char* name) const { return folder_.File(name); }
  SettingsRecord Saved() const;

 private:
  TempFolder folder_, recordings_;
};

std::string TextOf(HWND w);
RECT RectOf(HWND w);
uint64_t FileSizeOf(const std::string& path);

// Polls until the condition holds or the time is up.
template <class F>
bool Eventually(F condition, unsigned timeoutMs = 5000) {
  const DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(50);
  }
  return true;
}

// A press, a move or a release as the mouse makes them: the pointer is put where the message
// says, so that the messages the system makes from the real pointer agree with them.
void PostMouse(HWND w, UINT msg, int x, int y);
void ClickAt(HWND w, int x, int y);

// Visible top-level windows of a process.
std::vector<HWND> WindowsOf(HANDLE process);
// One of them with this size (and this owner, when given).
HWND WaitForWindowOf(HANDLE process, int w, int h, unsigned timeoutMs, HWND owner = nullptr);

// Tavlo running, its panel found and its settings window made (the panel's first tick).
struct RunningTavlo {
  static constexpr int kStatusLine = 1038;
  static constexpr int kInfoBox = 118;
  static constexpr POINT kRecordButton = {30, 134};
  static constexpr POINT kPlayPauseButton = {100, 130};
  static constexpr POINT kSettingsButton = {260, 50};

  Process process;
  HWND panel = nullptr;
  HWND settings = nullptr;
  HWND status = nullptr;

  // Fails the test (fatally) when the panel or the settings window does not appear.
  void Start(const ProgramFolder& program);
  HWND item(int id) const { return GetDlgItem(settings, id); }
  void OpenSettings();
  void Press(int button);
  void Choose(int list, int index);
  void ClickRecord() { ClickAt(panel, kRecordButton.x, kRecordButton.y); }
  // The name of the file being recorded, from the status line ("" when none started in time).
  std::string WaitForRecording(unsigned timeoutMs = 20000);
  // Closes the panel and expects the process to end with code 0.
  void End();
};
