// The audio source and input lists against the devices of Wine's audio capture category (our
// wave capture device among them), switching its mixer lines, and the volume slider against the
// wave output of the virtual sound card.
#include <gtest/gtest.h>

#include "ui/win.h"
#include <objbase.h>

#include <memory>
#include <string>
#include <vector>

#include "protocol/names.h"
#include "recorder/app/main_dlg.h"
#include "recorder/app/status_line.h"
#include "recorder/audio/audio_devices.h"
#include "recorder/audio/output_volume.h"
#include "recorder/audio/volume_scale.h"
#include "recorder/audio/wave_volume.h"
#include "recorder/engine/filter_toolkit.h"
#include "recorder/resources/resource_ids.h"
#include "recorder/settings/combo_list.h"
#include "recorder/settings/settings_file.h"
#include "recorder/settings/settings_text.h"
#include "tests/support/capture_region_key.h"
#include "tests/support/message_recorder.h"
#include "tests/support/window_stand_in.h"
#include "tests/support/temp_folder.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/program_folder.h"

namespace {

const char kDevice[] = "Tavlo Wave Capture";
const wchar_t kLinesKey[] = L"Software\\Tavlo Peers\\Wave Capture\\Lines";

// The device's mixer switch of one line as the registry holds it (-1: never switched).
int LineSwitch(const wchar_t* line) {
  DWORD value = 0, size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, kLinesKey, line, RRF_RT_REG_DWORD, nullptr, &value,
                   &size) != ERROR_SUCCESS)
    return -1;
  return int(value);
}

class AudioDevices : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    SetProgramFolder(folder.path().c_str());
    g_settings = SettingsRecord();
    CopyToField(g_settings.recordingFolder, sizeof g_settings.recordingFolder, folder.path());
    RegDeleteKeyW(HKEY_CURRENT_USER, kLinesKey);  // the device's defaults: "Stereo Mix" on
    window = std::make_unique<Dialog>(IDD_AUDIO_TEST);
    ASSERT_TRUE(window->CreateModeless(nullptr));
  }
  void TearDown() override {
    window.reset();
    ReleaseCurrentAudioFilter();
    RegDeleteKeyW(HKEY_CURRENT_USER, kLinesKey);
    CoUninitialize();
  }
  HWND sources() const { return window->Item(IDC_AT_SOURCES); }
  HWND inputs() const { return window->Item(IDC_AT_INPUTS); }
  void Pick(HWND list, const std::string& item) {
    const std::vector<std::string> items = ListItems(list);
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i] == item) SendMessageA(list, CB_SETCURSEL, i, 0);
  }

  TempFolder folder;
  MessageRecorder messages;
  std::unique_ptr<Dialog> window;
};

TEST_F(AudioDevices, ListsFillFromTheCaptureDevicesAndProposeThePlaybackInput) {
  ASSERT_EQ(FillAudioSourceList(sources(), inputs()), 1) << messages.shown.size();
  const std::vector<std::string> names = ListItems(sources());
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names.back(), kRelaySourceName);
  bool ours = false;
  for (const std::string& n : names) ours |= n == kDevice;
  ASSERT_TRUE(ours);

  // Without an `Audio Source` the first device found is taken (not saved).
  ASSERT_GT(g_deviceNames.count(), 0);
  EXPECT_STREQ(g_settings.audioSource, g_deviceNames.names[0].c_str());

  // Our device: its lines in pin order, the one that hears playback proposed.
  Pick(sources(), kDevice);
  AudioSourceSelected(sources(), inputs());
  EXPECT_EQ(ListItems(inputs()), (std::vector<std::string>{"Stereo Mix", "Microphone", "Line In"}));
  EXPECT_EQ(SelectedText(inputs()), "Stereo Mix");
  EXPECT_TRUE(IsWindowEnabled(inputs()));
  EXPECT_STREQ(g_settings.audioSource, kDevice);
  std::string text;
  EXPECT_FALSE(ReadTextFile(SettingsPath(), text));  // nothing saved yet

  // A remembered input is shown instead of the proposal; the pseudo-source has no inputs.
  CopyToField(g_settings.audioInput, sizeof g_settings.audioInput, "Line In");
  AudioSourceSelected(sources(), inputs());
  EXPECT_EQ(SelectedText(inputs()), "Line In");
  Pick(sources(), kRelaySourceName);
  AudioSourceSelected(sources(), inputs());
  EXPECT_TRUE(ListItems(inputs()).empty());
  EXPECT_FALSE(IsWindowEnabled(inputs()));
  EXPECT_STREQ(g_settings.audioSource, kDevice);
}

TEST_F(AudioDevices, OpensOnTheRelaySourceWhenTheDriverIsWanted) {
  CopyToField(g_settings.audioSource, sizeof g_settings.audioSource, kDevice);
  g_settings.audioTrell = 1;
  ASSERT_EQ(FillAudioSourceList(sources(), inputs()), 1);
  EXPECT_EQ(SelectedText(sources()), kRelaySourceName);
  EXPECT_TRUE(ListItems(inputs()).empty());
}

TEST_F(AudioDevices, PickingAnInputSwitchesTheLinesAndSavesIt) {
  CopyToField(g_settings.audioSource, sizeof g_settings.audioSource, kDevice);
  ASSERT_EQ(FillAudioSourceList(sources(), inputs()), 1);
  ASSERT_EQ(SelectedText(sources()), kDevice);

  Pick(inputs(), "Line In");
  EXPECT_EQ(AudioInputSelected(inputs()), 1);
  EXPECT_EQ(LineSwitch(L"Line In"), 1);
  EXPECT_EQ(LineSwitch(L"Stereo Mix"), 0);
  EXPECT_EQ(LineSwitch(L"Microphone"), 0);

  Pick(inputs(), "Stereo Mix");
  EXPECT_EQ(AudioInputSelected(inputs()), 1);
  EXPECT_EQ(LineSwitch(L"Stereo Mix"), 1);
  EXPECT_EQ(LineSwitch(L"Line In"), 0);
  EXPECT_TRUE(messages.shown.empty());
  std::string text;
  ASSERT_TRUE(ReadTextFile(SettingsPath(), text));
  SettingsRecord saved;
  ApplySettingsText(text, saved);
  EXPECT_STREQ(saved.audioInput, "Stereo Mix");
  EXPECT_STREQ(saved.audioSource, kDevice);

  // Nothing chosen: no line can be switched on, and nothing is saved.
  SendMessageA(inputs(), CB_SETCURSEL, WPARAM(-1), 0);
  EXPECT_EQ(AudioInputSelected(inputs()), 0);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Cannot select this input"});
}

TEST(VolumeSlider, SetsAndReadsTheWaveOutputVolume) {
  TempFolder folder;
  SetProgramFolder(folder.path().c_str());
  ASSERT_TRUE(StoreCaptureRegion(100, 100, 500, 400));
  MessageRecorder messages;
  WindowStandIn meter(proto::kTitleMeter);
  MainDlg panel;
  ASSERT_TRUE(panel.CreateModeless(nullptr));
  HWND slider = panel.slider();
  for (int position : {30, 0, 100, 50}) {
    SliderSetPos(slider, position);
    SendMessageA(panel.hwnd(), WM_HSCROLL, SB_THUMBPOSITION, reinterpret_cast<LPARAM>(slider));
    DWORD volume = 0;
    ASSERT_EQ(GetWaveOutVolume(&volume), MMSYSERR_NOERROR);
    EXPECT_EQ(volume, audio::VolumeFromSlider(position)) << position;
  }
  // A change made elsewhere reaches the slider: read from the device at the next refresh, and
  // told by the meter program, which reports the volume it sets.
  ASSERT_EQ(SetWaveOutVolume(0x0000FFFF), MMSYSERR_NOERROR);  // left full, right off
  ReadOutputVolume(slider);
  EXPECT_EQ(SliderPos(slider), 100);
  ASSERT_EQ(SetWaveOutVolume(audio::VolumeFromSlider(50)), MMSYSERR_NOERROR);
  ReadOutputVolume(slider);
  EXPECT_EQ(SliderPos(slider), 50);
  const UINT tavlo = RegisterWindowMessageA(proto::kMsgTavlo);
  for (int position : {20, 0, 100}) {
    PostMessageA(panel.hwnd(), tavlo, proto::kPanelSetSlider, position);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    EXPECT_EQ(SliderPos(slider), position);
  }
  EXPECT_EQ(WindowText(panel.statusLine()).rfind("Ready", 0), 0u);  // no failure reported
  g_panel = nullptr;
  g_statusLine = nullptr;
}

}  // namespace
