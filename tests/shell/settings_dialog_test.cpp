// The settings window as a real dialog under Wine: created hidden by the panel's first tick,
// filled from the settings file, driven through its controls as a user's clicks drive them.
#include <gtest/gtest.h>

#include "ui/win.h"

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "protocol/names.h"
#include "recorder/app/main_dlg.h"
#include "recorder/app/status_line.h"
#include "recorder/audio/uad_flag.h"
#include "recorder/audio/wave_volume.h"
#include "recorder/engine/capture_source_config.h"
#include "recorder/engine/graph_set.h"
#include "recorder/engine/recording_state.h"
#include "recorder/region/region_services.h"
#include "recorder/region/region_state.h"
#include "recorder/resources/resource_ids.h"
#include "recorder/settings/combo_list.h"
#include "recorder/settings/hints_dlg.h"
#include "recorder/settings/settings_dialog.h"
#include "recorder/settings/settings_file.h"
#include "recorder/settings/settings_text.h"
#include "recorder/settings/settings_window_fields.h"
#include "recorder/settings/video_acceleration.h"
#include "tests/shell/dshow_test_support.h"
#include "tests/support/window_stand_in.h"
#include "tests/support/capture_region_key.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/video_settings_key.h"
#include "ui/controls.h"
#include "ui/program_folder.h"
#include "ui/pump_wait.h"

namespace {

// Acts on a modal window of this process from a thread of its own, while the test's thread is
// inside the window's loop.
class ModalWatcher {
 public:
  ModalWatcher(std::string title, std::function<void(HWND)> act)
      : thread_([this, title, act] {
          const DWORD start = GetTickCount();
          while (GetTickCount() - start < 10000) {
            HWND w = FindWindowA(nullptr, title.c_str());
            DWORD pid = 0;
            if (w) GetWindowThreadProcessId(w, &pid);
            if (w && pid == GetCurrentProcessId() && IsWindowVisible(w)) {
              act(w);
              seen_ = true;
              return;
            }
            Sleep(30);
          }
        }) {}
  ~ModalWatcher() {
    if (thread_.joinable()) thread_.join();
  }
  bool seen() {
    if (thread_.joinable()) thread_.join();
    return seen_;
  }

 private:
  std::atomic<bool> seen_{false};
  std::thread thread_;
};

std::string ChildText(HWND w, int id) {
  HWND item = GetDlgItem(w, id);
  return item ? WindowText(item) : "<no control>";
}

class SettingsDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sound system starts slowly on first use; the panel's refresh reads the volume, and a
    // refresh tick that takes seconds lets the settings window's own timer tick unasked.
    DWORD volume = 0;
    GetWaveOutVolume(&volume);
    SetProgramFolder(folder.path().c_str());
    CopyToField(file.recordingFolder, sizeof file.recordingFolder, folder.path());
    CopyToField(file.audioSource, sizeof file.audioSource, "Tavlo Wave Capture");
    CopyToField(file.audioOutput, sizeof file.audioOutput, "Capture");
    file.protocol = 1;
    file.videoBitrate = 1200;
    file.audioBitrate = 64;
    file.frameRate = 15;
    file.maxFileSize = 3000;
    file.maxFileTime = 5400;
    ASSERT_TRUE(StoreCaptureRegion(100, 100, 500, 400));
    g_region = {};
    g_markersParked = true;
    g_uadActive = false;
    g_recording = RecordingState();
    RegDeleteKeyA(HKEY_CURRENT_USER, kMediaPlayerVideoSettingsKey);
    // As the program's start-up makes them: the apartment and the graph set.
    ASSERT_GE(g_graphSet.Create(), 0);
  }
  void TearDown() override {
    if (g_settingsWindow) DestroyWindow(g_settingsWindow);
    g_graphSet.RemoveAndReleaseFilters();
    g_graphSet.ReleaseInterfaces();
    panel.reset();
    g_panel = nullptr;
    g_statusLine = nullptr;
    CloseRegionFrame();
    CloseFrameEdges();
    RegDeleteKeyA(HKEY_CURRENT_USER, kMediaPlayerVideoSettingsKey);
  }

  // The panel, and its first tick, which creates the settings window hidden.
  void Open(bool writeFile = true) {
    if (writeFile) {
      ASSERT_TRUE(WriteTextFile(SettingsPath(), FormatSettingsText(file)));
    }
    panel = std::make_unique<MainDlg>();
    ASSERT_TRUE(panel->CreateModeless(nullptr));
    ASSERT_EQ(g_panel, panel.get());
    SendMessageA(panel->hwnd(), WM_TIMER, 1, 0);
    ASSERT_NE(g_settingsDlg, nullptr);
    ASSERT_EQ(g_settingsWindow, g_settingsDlg->hwnd());
  }
  HWND dlg() const { return g_settingsWindow; }
  HWND item(int id) const { return GetDlgItem(dlg(), id); }
  std::string Selected(int id) const { return SelectedText(item(id)); }
  std::string Text(int id) const { return ChildText(dlg(), id); }
  bool Checked(int id) const { return IsDlgButtonChecked(dlg(), id) == BST_CHECKED; }
  // A click as the button reports it: an automatic box ticks itself first.
  void Click(int id) {
    if ((GetWindowLongA(item(id), GWL_STYLE) & BS_TYPEMASK) == BS_AUTOCHECKBOX)
      CheckDlgButton(dlg(), id, Checked(id) ? BST_UNCHECKED : BST_CHECKED);
    SendMessageA(dlg(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(item(id)));
  }
  void SetText(int id, const char* text) { SetDlgItemTextA(dlg(), id, text); }
  // A choice in a list as the user makes it: the selection, then the list's notification.
  void Pick(int id, const char* text) {
    SelectInList(item(id), text);
    SendMessageA(dlg(), WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), LPARAM(item(id)));
  }
  void PressSettingsButton() {
    SendMessageA(panel->hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(260, 50));
    SendMessageA(panel->hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(260, 50));
  }
  std::string FileText() const {
    std::string text;
    ReadTextFile(SettingsPath(), text);
    return text;
  }
  std::string Status() const { return WindowText(panel->statusLine()); }

  ComApartment com;
  TempFolder folder;
  SettingsRecord file;
  MessageRecorder messages;
  WindowStandIn meter{proto::kTitleMeter};  // the first tick finds a meter running
  std::unique_ptr<MainDlg> panel;
};

TEST_F(SettingsDialog, TemplateHasEveryControlWithItsCaptionAndPlace) {
  Open();
  struct Control {
    int id;
    const char* caption;  // nullptr: not compared (lists, fields)
    RECT dlu;             // x, y, width, height
  } const controls[] = {
      {1049, "Recommended Settings", {117, 7, 129, 16}},
      {1037, nullptr, {14, 57, 34, 0}},
      {1041, "Audio Setup / Test", {14, 86, 78, 14}},
      {1070, "Hints", {35, 109, 42, 14}},
      {1034, nullptr, {115, 57, 40, 0}},
      {1035, nullptr, {182, 57, 32, 0}},
      {1054, nullptr, {115, 86, 100, 0}},
      {1071, "Hints", {149, 109, 40, 14}},
      {1067, " Disable video acceleration", {242, 48, 100, 11}},
      {1069, "Hints", {267, 69, 41, 14}},
      {1074, "...", {239, 100, 12, 9}},
      {1058, "Record audio", {17, 152, 58, 10}},
      {1060, "Record video", {17, 171, 58, 10}},
      {1062, "Audio Compression", {17, 190, 77, 10}},
      {1072, "Keep Vendral on top", {17, 211, 97, 10}},
      {1027, "Full Screen", {112, 152, 51, 10}},
      {1055, nullptr, {288, 152, 31, 12}},
      {1056, nullptr, {289, 174, 46, 12}},
      {1065, "Hide Vendral when recording", {15, 248, 120, 10}},
      {1073, "Enable Zozedavir Izevi Dazova (UAD)", {15, 269, 131, 10}},
      {1075, "Hints", {153, 268, 23, 11}},
      {1039, "...", {15, 290, 12, 10}},
      {1047, "...", {243, 289, 12, 10}},
      {1086, nullptr, {16, 324, 174, 14}},
      {1100, "Version: 2.0 - 05.27.08", {255, 325, 76, 8}},
      {1, "OK", {144, 355, 43, 15}},
      {2, "Cancel", {188, 355, 43, 15}},
      {1076, "Help", {319, 356, 46, 14}},
  };
  for (const Control& c : controls) {
    HWND w = item(c.id);
    ASSERT_NE(w, nullptr) << c.id;
    if (c.caption) {
      EXPECT_EQ(WindowText(w), c.caption) << c.id;
    }
    // The template's units are converted one by one: position, then size.
    RECT want = c.dlu;
    MapDialogRect(dlg(), &want);
    want.right += want.left;
    want.bottom += want.top;
    RECT got;
    GetWindowRect(w, &got);
    MapWindowPoints(nullptr, dlg(), reinterpret_cast<POINT*>(&got), 2);
    EXPECT_EQ(got.left, want.left) << c.id;
    EXPECT_EQ(got.top, want.top) << c.id;
    EXPECT_EQ(got.right, want.right) << c.id;
    if (c.dlu.bottom) {  // lists: their height is that of the open list
      EXPECT_EQ(got.bottom, want.bottom) << c.id;
    }
  }
  // Manual check boxes do not tick themselves; the others do.
  for (int id : {1058, 1060, 1065, 1073})
    EXPECT_EQ(GetWindowLongA(item(id), GWL_STYLE) & BS_TYPEMASK, BS_CHECKBOX) << id;
  for (int id : {1027, 1062, 1067, 1072})
    EXPECT_EQ(GetWindowLongA(item(id), GWL_STYLE) & BS_TYPEMASK, BS_AUTOCHECKBOX) << id;

  // Labels and group boxes.
  std::set<std::string> texts;
  EnumChildWindows(
      dlg(),
      [](HWND w, LPARAM p) -> BOOL {
        reinterpret_cast<std::set<std::string>*>(p)->insert(WindowText(w));
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&texts));
  for (const char* label :
       {"Audio Settings", "Audio Bitrate", "Kbps", "Video Settings", "Video Bitrate", "Frames",
        "fps", "Video Format", "Video Acceleration", "Disable hardware acceleration ",
        "Recording options", "Recording file size / time", "Stop if file size is larger than",
        "MB", "Stop if time is larger than", "(hh:mm:ss)",
        "(Leave blank for unlimited size or time)", "Miscellaneous",
        "(hold Ctrl key then press F12)", "Set output folder", "Check for new version",
        "Recording File Name prefix (example -  My Recording)"})
    EXPECT_EQ(texts.count(label), 1u) << label;

  EXPECT_EQ(WindowText(dlg()), "Vendral Settings");
  RECT client, want = {0, 0, 373, 374};
  GetClientRect(dlg(), &client);
  MapDialogRect(dlg(), &want);
  EXPECT_EQ(client.right, want.right);
  EXPECT_EQ(client.bottom, want.bottom);
  const LONG style = GetWindowLongA(dlg(), GWL_STYLE);
  EXPECT_TRUE((style & WS_CAPTION) == WS_CAPTION && (style & WS_SYSMENU));
  EXPECT_EQ(GetWindow(dlg(), GW_OWNER), panel->hwnd());
}

TEST_F(SettingsDialog, OpensHiddenWithTheFileValuesAndTheGraphSet) {
  file.audioCompression = 1;
  file.onTop = 1;
  file.hide = 0;
  file.audioTrell = 1;
  Open();
  // Its own timer keeps its id but waits for the test's tick below: on a loaded machine a real
  // tick would come first, during the press's wait.
  SetTimer(dlg(), 1, 600000, nullptr);
  EXPECT_FALSE(IsWindowVisible(dlg()));
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_NE(g_graphSet.m_pGB, nullptr);
  EXPECT_NE(g_graphSet.m_pMC, nullptr);
  EXPECT_TRUE(g_uadActive);

  EXPECT_EQ(ListItems(item(1054)), (std::vector<std::string>{"Windows Media 9", "MPEG-2"}));
  EXPECT_EQ(ListItems(item(1035)), (std::vector<std::string>{"5", "10", "15", "20", "25", "30"}));
  EXPECT_EQ(ListItems(item(1034)),
            (std::vector<std::string>{"56", "128", "300", "700", "1200", "3000", "6000"}));
  EXPECT_EQ(ListItems(item(1037)),
            (std::vector<std::string>{"32", "64", "96", "128", "192", "256"}));
  EXPECT_EQ(Selected(1054), "Windows Media 9");
  EXPECT_EQ(Selected(1034), "1200");
  EXPECT_EQ(Selected(1037), "64");
  EXPECT_EQ(Selected(1035), "15");
  // The recording reads these fields as text.
  EXPECT_EQ(SettingsFieldText(kFieldVideoBitrate), "1200");
  EXPECT_EQ(SettingsFieldText(kFieldFrameRate), "15");
  EXPECT_EQ(Text(1055), "3000");
  EXPECT_EQ(SettingsByteLimit(g_settings), 3145728000u);
  EXPECT_EQ(Text(1056), "01:30:00");
  EXPECT_TRUE(Checked(1058) && Checked(1060));
  EXPECT_TRUE(Checked(1062) && Checked(1072) && Checked(1073));
  EXPECT_FALSE(Checked(1065) || Checked(1067) || Checked(1027));
  EXPECT_EQ(Text(1100), "Version: 2.0 - 05.27.08");

  // The about item in the system menu.
  HMENU menu = GetSystemMenu(dlg(), FALSE);
  char caption[64] = {};
  EXPECT_GT(GetMenuStringA(menu, kAboutCommand, caption, sizeof caption, MF_BYCOMMAND), 0);

  // The first tick of its own timer hides it again, and the timer stops.
  PressSettingsButton();
  EXPECT_TRUE(IsWindowVisible(dlg()));
  SendMessageA(dlg(), WM_TIMER, 1, 0);
  EXPECT_FALSE(IsWindowVisible(dlg()));
  EXPECT_FALSE(KillTimer(dlg(), 1));

  // Graph events are taken from the graph's queue.
  EXPECT_EQ(SendMessageA(dlg(), WM_APP + 1, 0, 0), 0);
}

TEST_F(SettingsDialog, ListsAndBoxesByTheFile) {
  struct Case {
    int32_t protocol, audioOnly, videoOnly;
    const char* format;
    size_t videoItems, audioItems;
    bool recordAudio, recordVideo;
  } const cases[] = {
      {0, 0, 0, "MPEG-2", 6, 1, true, true},
      {2, 1, 0, "", 6, 1, true, false},   // "MPEG-1" is not offered
      {3, 0, 1, "", 7, 6, false, true},   // nor "Windows Media MPEG4"
      {7, 1, 1, "", 0, 0, true, false},   // audio only wins over video only
  };
  for (const Case& c : cases) {
    file.protocol = c.protocol;
    file.audioOnly = c.audioOnly;
    file.videoOnly = c.videoOnly;
    file.videoBitrate = 2000;
    file.audioBitrate = 256;
    file.frameRate = 30;
    Open();
    EXPECT_EQ(Selected(1054), c.format) << c.protocol;
    EXPECT_EQ(ListItems(item(1034)).size(), c.videoItems) << c.protocol;
    EXPECT_EQ(ListItems(item(1037)).size(), c.audioItems) << c.protocol;
    EXPECT_EQ(Selected(1034), c.videoItems == 6 ? "2000" : "") << c.protocol;
    EXPECT_EQ(Selected(1037), c.audioItems ? "256" : "") << c.protocol;
    EXPECT_EQ(Selected(1035), "30");
    EXPECT_EQ(Checked(1058), c.recordAudio) << c.protocol;
    EXPECT_EQ(Checked(1060), c.recordVideo) << c.protocol;
    EXPECT_FALSE(g_settings.audioOnly && g_settings.videoOnly);
    DestroyWindow(dlg());
    EXPECT_EQ(g_settingsWindow, nullptr);
    // The program's graph set, not the window's: it outlives the window.
    EXPECT_NE(g_graphSet.m_pGB, nullptr);
    panel.reset();
  }
  // Without a format, OK says so until the user picks one.
  file.protocol = 3;
  Open();
  SendMessageA(dlg(), WM_COMMAND, IDOK, 0);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Unknown video format"});
}

TEST_F(SettingsDialog, MissingFileShowsTheBuiltInValues) {
  g_settings = SettingsRecord();
  Open(/*writeFile=*/false);
  // Once for the panel, once for the window.
  ASSERT_EQ(messages.Texts().size(), 2u);
  EXPECT_EQ(messages.Texts()[1],
            "Cannot find or open file " + SettingsPath() + ". Cannot read saved settings");
  EXPECT_EQ(Selected(1054), "Windows Media 9");
  EXPECT_EQ(ListItems(item(1034)).size(), 7u);
  EXPECT_EQ(Selected(1034), "");
  EXPECT_EQ(Selected(1037), "");
  EXPECT_EQ(Selected(1035), "");
  EXPECT_EQ(Text(1055), "");
  EXPECT_EQ(Text(1056), "");
  EXPECT_TRUE(Checked(1058) && Checked(1060));
}

TEST_F(SettingsDialog, OkTakesTheControlsSavesAndGoesBackToThePanel) {
  file.videoAccel = 1;
  Open();
  PressSettingsButton();
  ASSERT_TRUE(IsWindowVisible(dlg()));

  Pick(1054, "MPEG-2");  // refills both lists
  EXPECT_EQ(ListItems(item(1034)),
            (std::vector<std::string>{"8000", "6000", "4000", "3000", "2000", "1000"}));
  EXPECT_EQ(Selected(1034), "3000");
  EXPECT_EQ(Selected(1037), "256");
  SelectInList(item(1034), "6000");
  SelectInList(item(1035), "25");
  SetText(1055, "10");
  SetText(1056, "00:02:30");
  Click(1072);  // keep on top
  Click(1067);  // acceleration back on
  SetText(1086, "My Recording");
  Click(IDOK);

  EXPECT_TRUE(messages.shown.empty()) << testing::PrintToString(messages.Texts());
  EXPECT_FALSE(IsWindowVisible(dlg()));
  SettingsRecord saved;
  ApplySettingsText(FileText(), saved);
  EXPECT_EQ(saved.protocol, 0);
  EXPECT_EQ(saved.videoBitrate, 6000);
  EXPECT_EQ(saved.audioBitrate, 256);
  EXPECT_EQ(saved.frameRate, 25);
  EXPECT_EQ(saved.maxFileSize, 10);
  EXPECT_EQ(saved.maxFileTime, 150);
  EXPECT_EQ(saved.onTop, 1);
  EXPECT_EQ(saved.videoAccel, 0);
  // (Wine keeps a window that owns others out of the topmost band, so the panel's place is not
  // checked here; the panel's set-up places it topmost from the saved value.)
  EXPECT_EQ(Status(), "Ready (100,100,500,400)");
  EXPECT_EQ(SettingsFieldText(kFieldFilePrefix), "My Recording");  // kept, never saved
  EXPECT_EQ(FileText().find("My Recording"), std::string::npos);

  // Full screen: the desktop becomes the region, in the capture source too.
  PressSettingsButton();
  Click(1027);
  Click(IDOK);
  RECT desk;
  GetWindowRect(GetDesktopWindow(), &desk);
  EXPECT_EQ(Status(), "Ready (Full Screen)");
  EXPECT_TRUE(g_fullScreen);
  EXPECT_EQ(StoredCaptureValue("Right"), DWORD(desk.right));
  EXPECT_EQ(StoredCaptureValue("Bottom"), DWORD(desk.bottom));
  // Shown again, the box says full screen as long as the region is the desktop.
  PressSettingsButton();
  EXPECT_TRUE(Checked(1027));
}

TEST_F(SettingsDialog, FailedChecksKeepTheWindowOpenAndTheFile) {
  Open();
  PressSettingsButton();
  const std::string before = FileText();
  struct Step {
    std::function<void()> change;
    std::vector<std::string> said;
  } const steps[] = {
      {[&] { SetText(1056, "1:30:00"); }, {"Unknown stop time format! (hh:mm:ss)"}},
      {[&] { SetText(1056, "25:00:00"); },
       {"Recording time is greater than 24 hours or incorrect time format.\n\nContinue?"}},
      {[&] { SetText(1056, ""); SetText(1055, ""); },
       {"Continue with unlimited recording size or time ?"}},
      {[&] { SelectInList(item(1035), "none"); }, {"Frame rate must be between 5 and 30"}},
  };
  for (const Step& step : steps) {
    messages.shown.clear();
    messages.answers = {IDNO};
    step.change();
    Click(IDOK);
    EXPECT_EQ(messages.Texts(), step.said);
    EXPECT_TRUE(IsWindowVisible(dlg()));
    EXPECT_EQ(FileText(), before);
  }
}

TEST_F(SettingsDialog, HundredHoursOpenAsNineCharactersThatOkRefuses) {
  file.maxFileTime = 360000;
  Open();
  EXPECT_EQ(Text(1056), "100:00:00");
  Click(IDOK);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Unknown stop time format! (hh:mm:ss)"});
}

TEST_F(SettingsDialog, CancelKeepsTheFileAndTheRecord) {
  Open();
  PressSettingsButton();
  const std::string before = FileText();
  const SettingsRecord record = g_settings;
  Pick(1054, "MPEG-2");
  SetText(1055, "77");
  Click(1072);
  Click(IDCANCEL);
  EXPECT_FALSE(IsWindowVisible(dlg()));
  EXPECT_EQ(FileText(), before);
  EXPECT_TRUE(SettingsEqual(g_settings, record));
  // WM_CLOSE acts as Cancel; the controls keep what the user left in them.
  PressSettingsButton();
  SendMessageA(dlg(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(dlg()));
  EXPECT_EQ(Text(1055), "77");
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(SettingsDialog, StreamBoxesAndTheRelayBox) {
  Open();
  // Unchecking video: audio alone, as Windows Media, every audio rate, none chosen.
  Pick(1054, "MPEG-2");
  Click(1060);
  EXPECT_FALSE(Checked(1060));
  EXPECT_EQ(Selected(1054), "Windows Media 9");
  EXPECT_EQ(ListItems(item(1037)),
            (std::vector<std::string>{"32", "64", "96", "128", "192", "256"}));
  EXPECT_EQ(Selected(1037), "");
  EXPECT_EQ(ListItems(item(1034)).size(), 6u);  // the video list is left alone
  Click(1060);
  EXPECT_TRUE(Checked(1060));
  Click(1058);
  EXPECT_FALSE(Checked(1058));
  Click(1058);
  EXPECT_TRUE(Checked(1058));

  // Unchecking both streams and pressing OK records both.
  Click(1058);
  Click(1060);
  SelectInList(item(1037), "64");
  Click(IDOK);
  EXPECT_TRUE(Checked(1058) && Checked(1060));
  EXPECT_EQ(g_settings.audioOnly, 0);
  EXPECT_EQ(g_settings.videoOnly, 0);

  // The relay box: refused without audio and in hide mode; asked otherwise.
  Click(1058);  // video only
  Click(1073);
  Click(1058);  // audio again
  Click(1065);  // hide
  Click(1073);
  Click(1065);
  messages.answers = {IDNO, IDYES};
  Click(1073);
  EXPECT_FALSE(Checked(1073));
  WindowStandIn relay(proto::kTitleRelay);  // running already: made topmost and hidden
  Click(1073);
  EXPECT_TRUE(Checked(1073));
  EXPECT_TRUE(GetWindowLongA(relay.hwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(g_settings.audioTrell, 1);
  EXPECT_TRUE(g_uadActive);
  EXPECT_EQ(messages.Texts(),
            (std::vector<std::string>{
                "Zozedavir Izevi Dazova cannot be enabled when audio is not recorded",
                "Zozedavir Izevi Dazova cannot be enabled in hide mode. Please disable the hide "
                "mode and try again.",
                "Use this option only if your audio card does not allow recording\n\nContinue?",
                "Use this option only if your audio card does not allow recording\n\nContinue?"}));
  Click(1073);
  EXPECT_FALSE(Checked(1073));
  EXPECT_EQ(g_settings.audioTrell, 0);
  EXPECT_FALSE(g_uadActive);
  EXPECT_EQ(relay.hwnd(), nullptr);  // closed
}

TEST_F(SettingsDialog, HideBoxHoldsTheHotKey) {
  HWND other = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                               nullptr);
  auto hotKeyFree = [&] {
    if (!RegisterHotKey(other, 7, MOD_CONTROL, VK_F12)) return false;
    UnregisterHotKey(other, 7);
    return true;
  };
  file.hide = 1;
  Open();
  EXPECT_TRUE(Checked(1065));
  EXPECT_FALSE(hotKeyFree());
  Click(1065);
  EXPECT_FALSE(Checked(1065));
  EXPECT_EQ(g_settings.hide, 0);
  EXPECT_TRUE(hotKeyFree());
  Click(1065);
  EXPECT_TRUE(Checked(1065));
  EXPECT_EQ(g_settings.hide, 1);
  EXPECT_FALSE(hotKeyFree());

  // After the hot key acted, it rests until the fifth tick of the window's timer.
  SendMessageA(dlg(), WM_TIMER, 1, 0);  // the first tick
  g_hotKeyStartFlag = 1;
  SetTimer(dlg(), 1, 1000, nullptr);
  for (int tick = 2; tick <= 5; ++tick) {
    EXPECT_NE(g_hotKeyStartFlag, 0) << tick;
    SendMessageA(dlg(), WM_TIMER, 1, 0);
  }
  EXPECT_EQ(g_hotKeyStartFlag, 0);
  EXPECT_FALSE(KillTimer(dlg(), 1));
  // The registered message with another hot key's id does nothing.
  const UINT recordStop = RegisterWindowMessageA(proto::kMsgRecordStop);
  EXPECT_EQ(SendMessageA(dlg(), recordStop, 3, 0), 1);
  EXPECT_FALSE(g_recording.active());
  DestroyWindow(other);
}

TEST_F(SettingsDialog, VideoAccelerationValuesInTheMediaPlayerKey) {
  auto values = StoredVideoSettings;

  const std::vector<DWORD> off = {1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 1, 0, 1};
  const std::vector<DWORD> on = {0, 1, 1, 1, 1, 1, 0, 0, 2, 0, 1, 1, 1, 1, 1, 1};

  // The player has no settings yet: nothing is created.
  Open();
  HKEY key;
  EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, kMediaPlayerVideoSettingsKey, 0, KEY_READ, &key), 0);
  DestroyWindow(dlg());
  panel.reset();

  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kMediaPlayerVideoSettingsKey, 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
  RegCloseKey(key);
  file.videoAccel = 1;
  Open();
  EXPECT_EQ(values(), off);
  PressSettingsButton();
  Click(1067);
  Click(IDOK);
  EXPECT_EQ(values(), on);
}

TEST_F(SettingsDialog, HintsAndAboutBox) {
  Open();
  const std::pair<int, Hint> buttons[] = {{1069, Hint::kVideoAcceleration},
                                          {1070, Hint::kAudio},
                                          {1071, Hint::kVideoFormats},
                                          {1074, Hint::kHardwareAcceleration},
                                          {1075, Hint::kUad}};
  for (const auto& [button, hint] : buttons) {
    std::string shown;
    bool topmost = false;
    {
      ModalWatcher watcher("Hints", [&](HWND w) {
        shown = ChildText(w, 1068);
        topmost = GetWindowLongA(w, GWL_EXSTYLE) & WS_EX_TOPMOST;
        PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
      });
      Click(button);
      EXPECT_TRUE(watcher.seen()) << button;
    }
    EXPECT_EQ(shown, HintText(hint)) << button;
    EXPECT_TRUE(topmost) << button;
  }
  EXPECT_EQ(std::string(HintText(Hint::kVideoFormats)).rfind("Using the video formats:\r\n", 0), 0u);

  std::string line;
  ModalWatcher about("About Vendral", [&](HWND w) {
    EnumChildWindows(
        w,
        [](HWND c, LPARAM p) -> BOOL {
          std::string t = WindowText(c);
          if (t.find("Version") != std::string::npos) *reinterpret_cast<std::string*>(p) = t;
          return TRUE;
        },
        reinterpret_cast<LPARAM>(&line));
    PostMessageA(w, WM_COMMAND, IDOK, 0);
  });
  SendMessageA(dlg(), WM_SYSCOMMAND, kAboutCommand, 0);
  EXPECT_TRUE(about.seen());
  EXPECT_EQ(line, "Ruraveri Version 1.0 - 12.19.07");
}

TEST_F(SettingsDialog, FolderBrowserShowsThePathAndSavesAtOnce) {
  Open();
  // A folder the shell has listed before this process made anything (Wine's browser does not
  // find a folder made moments before it opens).
  const std::string preselected = "C:\\windows\\system32";
  CopyToField(g_settings.recordingFolder, sizeof g_settings.recordingFolder, preselected);
  DeleteFileA(SettingsPath().c_str());
  std::string title, status;
  ModalWatcher browser("Browse for Folder", [&](HWND w) {
    for (int i = 0; i < 100 && status != preselected; ++i, Sleep(50)) {
      std::vector<std::string> texts;
      EnumChildWindows(
          w,
          [](HWND c, LPARAM p) -> BOOL {
            reinterpret_cast<std::vector<std::string>*>(p)->push_back(WindowText(c));
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&texts));
      for (const std::string& t : texts) {
        if (t == "Recordings directory") title = t;
        if (t.size() > 2 && t[1] == ':') status = t;  // the status text: a path
      }
    }
    PostMessageA(w, WM_COMMAND, IDOK, 0);
  });
  Click(1039);
  ASSERT_TRUE(browser.seen());
  EXPECT_EQ(title, "Recordings directory");
  EXPECT_EQ(status, preselected);
  SettingsRecord saved;
  ApplySettingsText(FileText(), saved);
  EXPECT_EQ(saved.recordingFolder, preselected);
}

}  // namespace
