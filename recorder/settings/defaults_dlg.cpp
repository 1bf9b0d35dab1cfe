#include "recorder/settings/defaults_dlg.h"

#include "recorder/resources/resource_ids.h"
#include "recorder/settings/combo_list.h"
#include "recorder/settings/presets.h"
#include "recorder/settings/settings_dialog.h"

DefaultsDlg::DefaultsDlg() : Dialog(IDD_RECOMMENDED) {}

BOOL DefaultsDlg::OnInitDialog() {
  HWND list = Item(IDC_PRESET_LIST);
  const auto& presets = RecommendedPresets();
  for (size_t i = 0; i < presets.size(); ++i)
    SendMessageA(list, LB_INSERTSTRING, i, reinterpret_cast<LPARAM>(presets[i].item));
  SetWindowPos(hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  return TRUE;  // no item selected
}

void DefaultsDlg::OnOK() {
  const LRESULT selected = SendMessageA(Item(IDC_PRESET_LIST), LB_GETCURSEL, 0, 0);
  if (selected == LB_ERR) return;  // nothing chosen: the window stays open
  // The preset is the item's position in the list, which holds the presets in their order.
  ApplyRecommendedPreset(size_t(selected));
  End(IDOK);
}

void ApplyRecommendedPreset(size_t index) {
  const auto& presets = RecommendedPresets();
  CBriskScreenShotDlg* settings = g_settingsDlg;
  if (index >= presets.size() || !settings || !settings->hwnd()) return;
  const RecommendedPreset& p = presets[index];
  SelectInList(settings->Item(IDC_SET_FORMAT), p.format);
  const BitrateLists lists = PresetBitrateLists(p.format);
  HWND video = settings->Item(IDC_SET_VIDEO_BITRATE), audio = settings->Item(IDC_SET_AUDIO_BITRATE);
  FillList(video, lists.video);
  SelectNumberInList(video, p.videoBitrate);
  FillList(audio, lists.audio);
  SelectNumberInList(audio, p.audioBitrate);
  SelectNumberInList(settings->Item(IDC_SET_FRAME_RATE), p.frameRate);
}

void OpenRecommendedSettingsWindow(HWND settingsWindow) {
  DefaultsDlg dialog;
  dialog.DoModal(settingsWindow);
}
