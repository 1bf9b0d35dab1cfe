// The settings window and recordings as a user meets them: Tavlo started from a program folder,
// the panel's buttons pressed, the settings window's controls set, message boxes answered, and
// what is left afterwards read from the settings file, the registry and the recordings folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recorder/settings/video_acceleration.h"
#include "tests/recording/noise_window.h"
#include "tests/support/tavlo_driver.h"
#include "tests/support/capture_region_key.h"
#include "tests/support/message_box_driver.h"
#include "tests/support/video_settings_key.h"

namespace {

// Ctrl+F12 as the keyboard makes it.
void PressCtrlF12() {
  INPUT keys[4] = {};
  const WORD order[4][2] = {{VK_CONTROL, 0}, {VK_F12, 0}, {VK_F12, 1}, {VK_CONTROL, 1}};
  for (int i = 0; i < 4; ++i) {
    keys[i].type = INPUT_KEYBOARD;
    keys[i].ki.wVk = order[i][0];
    keys[i].ki.dwFlags = order[i][1] ? KEYEVENTF_KEYUP : 0;
  }
  SendInput(4, keys, sizeof(INPUT));
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE h = FindFirstFileA((folder + "\\*.wmv").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return names;
  do names.push_back(found.cFileName);
  while (FindNextFileA(h, &found));
  FindClose(h);
  return names;
}

TEST(TavloSettings, OkSavesWhatTheUserChoseCancelKeepsTheFile) {
  ASSERT_TRUE(StoreCaptureRegion(100, 100, 500, 400));
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kMediaPlayerVideoSettingsKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr), 0);
  RegCloseKey(key);
  SettingsRecord file = RecordableSettings();
  file.videoAccel = 1;
  ProgramFolder program(file);
  RunningTavlo tavlo;
  tavlo.Start(program);
  EXPECT_FALSE(IsWindowVisible(tavlo.settings));
  // Acceleration off for the media player, as the file says (once the window is initialised).
  const std::vector<DWORD> off = {1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 1, 0, 1};
  EXPECT_TRUE(Eventually([&] { return StoredVideoSettings() == off; }))
      << testing::PrintToString(StoredVideoSettings());

  tavlo.OpenSettings();
  EXPECT_EQ(TextOf(tavlo.item(1054)), "Windows Media 9");
  EXPECT_EQ(TextOf(tavlo.item(1034)), "1200");
  tavlo.Choose(1054, 1);  // MPEG-2: its own bit rates
  EXPECT_EQ(TextOf(tavlo.item(1034)), "3000");
  EXPECT_EQ(TextOf(tavlo.item(1037)), "256");
  tavlo.Choose(1034, 4);  // 2000
  tavlo.Choose(1035, 4);  // 25 fps
  SendMessageA(tavlo.item(1055), WM_SETTEXT, 0, LPARAM("50"));
  SendMessageA(tavlo.item(1056), WM_SETTEXT, 0, LPARAM("00:01:00"));
  SendMessageA(tavlo.item(1067), BM_SETCHECK, BST_UNCHECKED, 0);
  tavlo.Press(IDOK);
  ASSERT_TRUE(Eventually([&] { return !IsWindowVisible(tavlo.settings); }));
  EXPECT_TRUE(Eventually([&] { return TextOf(tavlo.status) == "Ready (100,100,500,400)"; }));
  SettingsRecord saved = program.Saved();
  EXPECT_EQ(saved.protocol, 0);
  EXPECT_EQ(saved.videoBitrate, 2000);
  EXPECT_EQ(saved.audioBitrate, 256);
  EXPECT_EQ(saved.frameRate, 25);
  EXPECT_EQ(saved.maxFileSize, 50);
  EXPECT_EQ(saved.maxFileTime, 60);
  EXPECT_EQ(saved.videoAccel, 0);
  EXPECT_EQ(StoredVideoSettings(),
            (std::vector<DWORD>{0, 1, 1, 1, 1, 1, 0, 0, 2, 0, 1, 1, 1, 1, 1, 1}));

  // Cancel: nothing read, nothing saved.
  std::string before;
  ReadTextFile(program.settingsFile(), before);
  tavlo.OpenSettings();
  EXPECT_EQ(TextOf(tavlo.item(1056)), "00:01:00");
  SendMessageA(tavlo.item(1055), WM_SETTEXT, 0, LPARAM("99"));
  tavlo.Choose(1054, 0);
  tavlo.Press(IDCANCEL);
  ASSERT_TRUE(Eventually([&] { return !IsWindowVisible(tavlo.settings); }));
  std::string after;
  ReadTextFile(program.settingsFile(), after);
  EXPECT_EQ(after, before);
  EXPECT_EQ(AnswerTavloMessageBox(0, IDOK), "");
  tavlo.End();
  RegDeleteKeyA(HKEY_CURRENT_USER, kMediaPlayerVideoSettingsKey);
}

TEST(TavloSettings, SizeLimitStopsARecordingAndCtrlF12RecordsHidden) {
  ASSERT_TRUE(StoreCaptureRegion(96, 80, 96 + 331, 80 + 245));
  // The recording compresses: only a busy scene at a high rate grows by megabytes in seconds.
  NoiseOnItsOwnThread noise(96, 80, 331, 245);
  SettingsRecord file = RecordableSettings();
  file.videoBitrate = 6000;
  // Reached at the second tick or so: a limit reached at the first would end the recording
  // before its status could be read from outside.
  file.maxFileSize = 3;
  file.hide = 1;
  ProgramFolder program(file);
  RunningTavlo tavlo;
  tavlo.Start(program);
  HWND info = nullptr;

  // Record from the panel: the status and the info box each second, until the size limit.
  tavlo.ClickRecord();
  const std::string name = tavlo.WaitForRecording();
  ASSERT_NE(name, "") << TextOf(tavlo.status) << " / " << AnswerTavloMessageBox(0, IDOK);
  EXPECT_TRUE(Eventually([&] {
    info = GetDlgItem(tavlo.panel, 118);
    return info && TextOf(info).find(" File Size: ") != std::string::npos;
  }));
  EXPECT_EQ(TextOf(info).rfind(" WM9, 6000, 64, 15\r\n Media Type: video/audio\r\n File Size: ", 0), 0u)
      << TextOf(info);
  EXPECT_EQ(AnswerTavloMessageBox(20000, IDOK), "Recording Stopped. File size exceeded");
  const std::string stopped = TextOf(tavlo.status);
  EXPECT_EQ(stopped.rfind("Recording Stopped: ", 0), 0u) << stopped;
  EXPECT_GE(atof(stopped.c_str() + 19), 3.0) << stopped;
  EXPECT_GE(FileSizeOf(program.recordings() + "\\" + name), 3u * 1048576);

  // Ctrl+F12: a quiet recording with the panel hidden.
  Sleep(500);
  PressCtrlF12();
  ASSERT_TRUE(Eventually([&] { return !IsWindowVisible(tavlo.panel); }, 10000));
  ASSERT_TRUE(Eventually([&] { return FilesIn(program.recordings()).size() == 2; }));
  std::string quiet;
  for (const std::string& n : FilesIn(program.recordings()))
    if (n != name) quiet = n;
  const DWORD firstPress = GetTickCount();
  // Pressed again within four seconds: nothing happens.
  Sleep(1500);
  PressCtrlF12();
  Sleep(1500);
  EXPECT_FALSE(IsWindowVisible(tavlo.panel));
  const uint64_t growing = FileSizeOf(program.recordings() + "\\" + quiet);
  EXPECT_TRUE(Eventually([&] { return FileSizeOf(program.recordings() + "\\" + quiet) > growing; }));
  // After the rest, Ctrl+F12 stops the recording and brings the panel back.
  while (GetTickCount() - firstPress < 5500) Sleep(100);
  PressCtrlF12();
  EXPECT_TRUE(Eventually([&] { return IsWindowVisible(tavlo.panel) != FALSE; }, 10000));
  EXPECT_TRUE(Eventually([&] { return TextOf(tavlo.status).rfind("Recording Stopped: ", 0) == 0; },
                         10000))
      << TextOf(tavlo.status);
  EXPECT_GT(FileSizeOf(program.recordings() + "\\" + quiet), 3u * 1048576);  // no limit while hidden
  EXPECT_EQ(AnswerTavloMessageBox(0, IDOK), "");
  tavlo.End();
}

}  // namespace
