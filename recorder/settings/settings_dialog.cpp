#include "recorder/settings/settings_dialog.h"

#include <objbase.h>

#include <cstdio>

#include "protocol/names.h"
#include "recorder/app/panel_services.h"
#include "recorder/audio/audio_test.h"
#include "recorder/audio/uad_flag.h"
#include "recorder/engine/capture_source_config.h"
#include "recorder/engine/graph_set.h"
#include "recorder/engine/hot_key_toggle.h"
#include "recorder/region/region_state.h"
#include "recorder/resources/resource_ids.h"
#include "recorder/settings/combo_list.h"
#include "recorder/settings/hints_dlg.h"
#include "recorder/settings/settings_file.h"
#include "recorder/settings/defaults_dlg.h"
#include "recorder/update/update_check.h"
#include "recorder/settings/settings_window_fields.h"
#include "recorder/settings/video_acceleration.h"
#include "ui/app.h"
#include "ui/message_box.h"
#include "ui/trace.h"

CBriskScreenShotDlg* g_settingsDlg = nullptr;

namespace {

constexpr UINT_PTR kTimer = 1;
constexpr UINT kTickMs = 1000;
constexpr int kHotKeyId = 0;

bool RegionIsDesktop() {
  return g_region.xLeft == g_desktopRect.left && g_region.yTop == g_desktopRect.top &&
         g_region.xRight == g_desktopRect.right && g_region.yBottom == g_desktopRect.bottom;
}

}  // namespace

CBriskScreenShotDlg::CBriskScreenShotDlg() : Dialog(IDD_SETTINGS) {}

CBriskScreenShotDlg::~CBriskScreenShotDlg() {
  if (g_settingsDlg == this) g_settingsDlg = nullptr;
}

bool CBriskScreenShotDlg::Checked(int id) const {
  return IsDlgButtonChecked(hwnd(), id) == BST_CHECKED;
}

void CBriskScreenShotDlg::SetChecked(int id, bool checked) const {
  CheckDlgButton(hwnd(), id, checked ? BST_CHECKED : BST_UNCHECKED);
}

// ---- initialisation ---------------------------------------------------------------------------

BOOL CBriskScreenShotDlg::OnInitDialog() {
  Initialise();
  return TRUE;
}

bool CBriskScreenShotDlg::Initialise() {
  ShowWindow(hwnd(), SW_HIDE);
  g_settingsDlg = this;
  g_settingsWindow = hwnd();
  msgRecordStop_ = RegisterWindowMessageA(proto::kMsgRecordStop);

  if (HMENU menu = GetSystemMenu(hwnd(), FALSE)) {
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING, kAboutCommand, "&About Vendral...");
  }
  icon_ = static_cast<HICON>(LoadImageA(AppInstance(), MAKEINTRESOURCEA(IDI_PROGRAM), IMAGE_ICON,
                                        0, 0, LR_DEFAULTSIZE | LR_SHARED));
  HICON small = static_cast<HICON>(
      LoadImageA(AppInstance(), MAKEINTRESOURCEA(IDI_PROGRAM), IMAGE_ICON,
                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  SendMessageA(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  SendMessageA(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));

  // The graph set (made at the program's start) reports its events to this window.
  g_graphSet.RouteEventsTo(hwnd());

  char version[64];
  snprintf(version, sizeof version, "Version: %s", kProgramVersion);
  SetItemText(IDC_SET_VERSION, version);

  g_desktopWindow = GetDesktopWindow();
  GetWindowRect(g_desktopWindow, &g_desktopRect);
  LoadSettings();
  const SettingsRecord& s = g_settings;
  if (s.audioTrell) g_uadActive = true;

  g_fullScreen = RegionIsDesktop();
  SetChecked(IDC_SET_FULL_SCREEN, g_fullScreen);

  FillListsAtOpen();

  if (SettingsByteLimit(s) == 0) {
    SetItemText(IDC_SET_MAX_SIZE, "");
  } else {
    char size[16];
    snprintf(size, sizeof size, "%u", unsigned(s.maxFileSize));
    SetItemText(IDC_SET_MAX_SIZE, size);
  }
  SetItemText(IDC_SET_MAX_TIME, FormatStopTime(s.maxFileTime).c_str());

  SetChecked(IDC_SET_HIDE, s.hide != 0);
  if (s.hide) RegisterHide();

  SetStreamBoxes();
  SetChecked(IDC_SET_VIDEO_ACCEL, s.videoAccel != 0);
  SetChecked(IDC_SET_ON_TOP, s.onTop != 0);
  SetChecked(IDC_SET_AUDIO_COMPRESSION, s.audioCompression != 0);
  SetChecked(IDC_SET_UAD, s.audioTrell != 0);
  ApplyVideoAcceleration(s.videoAccel);

  SetTimer(hwnd(), kTimer, kTickMs, nullptr);
  return true;
}

void CBriskScreenShotDlg::FillListsAtOpen() {
  const SettingsRecord& s = g_settings;
  HWND format = Item(IDC_SET_FORMAT), video = Item(IDC_SET_VIDEO_BITRATE),
       audio = Item(IDC_SET_AUDIO_BITRATE), frames = Item(IDC_SET_FRAME_RATE);
  FillList(format, FormatListItems());
  FillList(frames, FrameRateListItems());
  const BitrateLists lists = InitialBitrateLists(s.protocol);
  FillList(video, lists.video);
  FillList(audio, lists.audio);
  // "MPEG-1" and "Windows Media MPEG4" are not offered: the format list then shows no choice.
  const std::string name = ProtocolName(s.protocol);
  if (!name.empty()) SelectInList(format, name);
  SelectNumberInList(video, s.videoBitrate);
  SelectNumberInList(audio, s.audioBitrate);
  SelectNumberInList(frames, s.frameRate);
}

void CBriskScreenShotDlg::SetStreamBoxes() {
  SettingsRecord& s = g_settings;
  if (s.audioOnly) {
    s.videoOnly = 0;
    SetChecked(IDC_SET_RECORD_AUDIO, true);
    SetChecked(IDC_SET_RECORD_VIDEO, false);
  } else {
    SetChecked(IDC_SET_RECORD_AUDIO, false);
  }
  if (s.videoOnly) {
    s.audioOnly = 0;
    SetChecked(IDC_SET_RECORD_AUDIO, false);
    SetChecked(IDC_SET_RECORD_VIDEO, true);
  } else {
    SetChecked(IDC_SET_RECORD_VIDEO, false);
  }
  if (!s.audioOnly && !s.videoOnly) {
    SetChecked(IDC_SET_RECORD_AUDIO, true);
    SetChecked(IDC_SET_RECORD_VIDEO, true);
  }
}

// ---- messages ---------------------------------------------------------------------------------

bool CBriskScreenShotDlg::OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result) {
  if (msg == msgRecordStop_ && msg) {
    SetWindowLongPtrA(hwnd(), DWLP_MSGRESULT, HotKeyToggle(wp));
    result = TRUE;
    return true;
  }
  switch (msg) {
    case WM_COMMAND:
      if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) break;
      OnCommand(LOWORD(wp), HIWORD(wp));
      result = TRUE;
      return true;
    case WM_TIMER:
      if (wp != kTimer) break;
      OnTimer();
      return true;
    case WM_HOTKEY:
      SendMessageA(hwnd(), msgRecordStop_, wp, lp);
      return true;
    case kGraphNotifyMessage:
      g_graphSet.TakeEvent();
      return true;
    case WM_SYSCOMMAND:
      if (LOWORD(wp) != kAboutCommand) break;
      ShowAboutBox(hwnd());
      return true;
    case WM_QUERYDRAGICON:
      result = reinterpret_cast<INT_PTR>(icon_);
      return true;
    case WM_CLOSE:
      OnCancel();
      return true;
    case WM_DESTROY:
      OnDestroy();
      return true;
  }
  return Dialog::OnMessage(msg, wp, lp, result);
}

void CBriskScreenShotDlg::OnCommand(int id, int code) {
  if (id == IDC_SET_FORMAT) {
    if (code == CBN_SELCHANGE) FormatChanged();
    return;
  }
  if (code != BN_CLICKED) return;
  switch (id) {
    case IDC_SET_HIDE:
    case IDC_SET_UAD:
    case IDC_SET_FOLDER:
    case IDC_SET_RECOMMENDED:
    case IDC_SET_AUDIO_TEST:
      // These change settings at once, which a running or paused recording keeps.
      if (SettingsLockedByRecording()) return;
      break;
  }
  switch (id) {
    case IDC_SET_RECORD_VIDEO: RecordVideoClicked(); break;
    case IDC_SET_RECORD_AUDIO:
      SetChecked(IDC_SET_RECORD_AUDIO, !Checked(IDC_SET_RECORD_AUDIO));
      break;
    case IDC_SET_HIDE: HideClicked(); break;
    case IDC_SET_UAD: UadClicked(); break;
    case IDC_SET_FOLDER: FolderClicked(); break;
    case IDC_SET_RECOMMENDED: OpenRecommendedSettingsWindow(hwnd()); break;
    case IDC_SET_AUDIO_TEST: OpenAudioTestWindow(); break;
    case IDC_SET_HELP: HelpClicked(); break;
    case IDC_SET_UPDATE_CHECK:
      g_updateAsked = true;  // the answer is shown even when no newer version exists
      StartVersionCheck();
      break;
    case IDC_SET_HINT_ACCEL: ShowHint(hwnd(), Hint::kVideoAcceleration); break;
    case IDC_SET_HINT_AUDIO: ShowHint(hwnd(), Hint::kAudio); break;
    case IDC_SET_HINT_VIDEO: ShowHint(hwnd(), Hint::kVideoFormats); break;
    case IDC_SET_HINT_HARDWARE: ShowHint(hwnd(), Hint::kHardwareAcceleration); break;
    case IDC_SET_HINT_UAD: ShowHint(hwnd(), Hint::kUad); break;
  }
}

void CBriskScreenShotDlg::OnTimer() {
  // The hot key rests for about four seconds after it acted.
  if (g_hotKeyStartFlag != 0 && CountHotKeyStartFlag()) KillTimer(hwnd(), kTimer);
  if (firstTickDone_) return;
  firstTickDone_ = true;
  ShowWindow(hwnd(), SW_HIDE);
  // A hot key pressed before this tick is still counting: stopping the timer now would leave
  // the hot key resting for ever.
  if (g_hotKeyStartFlag == 0) KillTimer(hwnd(), kTimer);
  StartUpAudioCheck();
}

void CBriskScreenShotDlg::OnDestroy() {
  KillTimer(hwnd(), kTimer);
  if (g_settingsWindow == hwnd()) g_settingsWindow = nullptr;
  g_graphSet.RouteEventsTo(nullptr);
  // The window lives as long as the program: its end is the program's end. A window made without
  // the program around it (in a test) leaves the process to its owner.
  if (Application::Current()) ExitProcess(0);
}

void CBriskScreenShotDlg::OnDestroyed() { delete this; }

// ---- hot key ----------------------------------------------------------------------------------

bool CBriskScreenShotDlg::RegisterHide() {
  if (RegisterHotKey(hwnd(), kHotKeyId, MOD_CONTROL, VK_F12)) return true;
  // Held by another program (or already ours): the box still shows the user's choice.
  Trace("RegisterHotKey(Ctrl+F12) failed: %lu", GetLastError());
  return false;
}

void CBriskScreenShotDlg::UnregisterHide() { UnregisterHotKey(hwnd(), kHotKeyId); }

// ---- window services --------------------------------------------------------------------------

bool CreateSettingsWindow(HWND panel) {
  if (g_settingsDlg && g_settingsDlg->hwnd()) return true;  // one for the whole run
  // A window that stands in for it (tests of the recording) keeps its place.
  if (g_settingsWindow && IsWindow(g_settingsWindow)) return true;
  auto* dialog = new CBriskScreenShotDlg;
  if (!dialog->CreateModeless(panel)) {
    if (g_settingsDlg == dialog) g_settingsDlg = nullptr;
    delete dialog;
    return false;
  }
  ShowWindow(dialog->hwnd(), SW_HIDE);
  return true;
}

void ShowSettingsDialog() {
  CBriskScreenShotDlg* dialog = g_settingsDlg;
  if (!dialog || !dialog->hwnd()) return;
  dialog->SetChecked(IDC_SET_FULL_SCREEN, g_fullScreen);
  ShowWindow(dialog->hwnd(), SW_SHOW);
  SetForegroundWindow(dialog->hwnd());
}
