// The audio test as a user runs it: Tavlo started from a program folder with its level meter,
// the audio test opened from the settings window, an input picked and Test pressed; the two
// test sounds really play into the virtual sound card, whose monitor is what "Stereo Mix"
// records, and the verdict comes from the meter's level reports.
#include <gtest/gtest.h>

#include <string>

#include "protocol/names.h"
#include "tests/support/tavlo_driver.h"
#include "tests/support/capture_region_key.h"
#include "tests/support/tone_wav.h"
#include "tests/support/window_stand_in.h"

namespace {

constexpr int kAudioTestButton = 1041;
constexpr int kSources = 9, kInputs = 1031, kTest = 1057, kResults = 1059;
const char kLinesKey[] = "Software\\Tavlo Peers\\Wave Capture\\Lines";

class AudioTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StoreCaptureRegion(100, 100, 500, 400));
    RegDeleteKeyA(HKEY_CURRENT_USER, kLinesKey);  // the device's defaults
    tavlo.Start(program);
    // The level meter was started with the panel's first tick.
    ASSERT_TRUE(WaitForWindow(proto::kTitleMeter, 20000));
    tavlo.OpenSettings();
    tavlo.Press(kAudioTestButton);
    window = WaitForWindow(proto::kTitleAudioTest, 10000);
    ASSERT_NE(window, nullptr);
    // Open once it shows its introduction (the lists are filled before it).
    ASSERT_TRUE(Eventually([&] { return !Results().empty(); }, 20000));
  }
  void TearDown() override {
    if (window && IsWindow(window)) PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
    tavlo.End();
    RegDeleteKeyA(HKEY_CURRENT_USER, kLinesKey);
  }

  HWND item(int id) const { return GetDlgItem(window, id); }
  std::string Results() const { return TextOf(item(kResults)); }
  // A choice in one of the lists as the user makes it.
  void Choose(int list, const char* text) {
    const LRESULT i = SendMessageA(item(list), CB_FINDSTRINGEXACT, WPARAM(-1),
                                   reinterpret_cast<LPARAM>(text));
    ASSERT_NE(i, CB_ERR) << text;
    SendMessageA(item(list), CB_SETCURSEL, WPARAM(i), 0);
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(list, CBN_SELCHANGE), LPARAM(item(list)));
  }
  void PressTest() {
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(kTest, BN_CLICKED), LPARAM(item(kTest)));
  }
  // While the test runs its buttons are disabled.
  bool TestOver() const { return IsWindowEnabled(item(IDOK)) && IsWindowEnabled(item(kTest)); }

  ProgramFolder program;
  RunningTavlo tavlo;
  HWND window = nullptr;
};

TEST_F(AudioTest, StereoMixHearsTheTestSounds) {
  EXPECT_EQ(TextOf(item(kSources)), "Tavlo Wave Capture");
  EXPECT_EQ(TextOf(item(kInputs)), "Stereo Mix");
  EXPECT_NE(Results().find("Click the Test button to begin."), std::string::npos);
  Choose(kInputs, "Stereo Mix");
  PressTest();
  EXPECT_TRUE(Eventually([&] { return Results().find("Recording OK") != std::string::npos; }, 20000))
      << Results();
  EXPECT_TRUE(Eventually([&] { return Results().find("End test") != std::string::npos; }, 15000))
      << Results();
  // OK keeps the choice.
  ASSERT_TRUE(Eventually([&] { return TestOver(); }, 10000));
  PostMessageA(window, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(Eventually([&] { return !IsWindow(window); }, 10000));
  const SettingsRecord saved = program.Saved();
  EXPECT_STREQ(saved.audioInput, "Stereo Mix");
  EXPECT_STREQ(saved.audioOutput, "Capture");
  EXPECT_EQ(saved.audioTestDone, 1);
  EXPECT_EQ(saved.audioTrell, 0);
}

TEST_F(AudioTest, ASilentInputEndsNotDetected) {
  Choose(kInputs, "Line In");  // nothing plugged in
  PressTest();
  EXPECT_TRUE(Eventually([&] { return Results().find("Measuring system noise level") != std::string::npos; },
                         20000));
  // 2 s of noise, 6 s of sounds and a second more.
  EXPECT_TRUE(Eventually(
      [&] { return Results().find("not available or could not be detected!") != std::string::npos; }, 20000))
      << Results();
  EXPECT_EQ(Results().find("Recording OK"), std::string::npos);
  EXPECT_TRUE(Eventually([&] { return TestOver(); }, 10000));
  EXPECT_STREQ(program.Saved().audioInput, "Line In");
}

// A WAV file of silence in the format of the test sounds.
bool WriteSilenceFile(const std::string& path) {
  const uint32_t dataBytes = 44100 * 4 / 4;  // a quarter of a second
  std::string bytes = "RIFF";
  auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) bytes += char(v >> (8 * i)); };
  auto put16 = [&](uint16_t v) { bytes += char(v); bytes += char(v >> 8); };
  put32(36 + dataBytes);
  bytes += "WAVEfmt ";
  put32(16);
  put16(1), put16(2), put32(44100), put32(44100 * 4), put16(4), put16(16);
  bytes += "data";
  put32(dataBytes);
  bytes.append(dataBytes, '\0');
  return WriteTextFile(path, bytes);
}

// The Zozedavir Izevi Dazova test with the relay program beside Tavlo: a window of that title
// that does not answer, the relay program (started by the test) hearing only silence, then
// hearing the test sounds. What the settings then use stays running after Cancel.
TEST_F(AudioTest, RelayTestSaysWhatTheRelayDelivered) {
  Choose(kSources, "Zozedavir Izevi Dazova");
  {
    WindowStandIn deaf(proto::kTitleRelay);
    PressTest();
    // Each unanswered message waits out its time-out.
    EXPECT_TRUE(Eventually([&] { return Results().find("does not answer") != std::string::npos; }, 40000))
        << Results();
    ASSERT_TRUE(Eventually([&] { return TestOver(); }, 10000));
  }
  const char* sounds[] = {"AudioTest.wav", "AudioTest_2.wav"};
  for (const char* sound : sounds) {
    ASSERT_TRUE(CopyFileA(program.File(sound).c_str(), program.File((std::string(sound) + ".kept").c_str()).c_str(), FALSE));
    ASSERT_TRUE(WriteSilenceFile(program.File(sound)));
  }
  PressTest();
  EXPECT_TRUE(Eventually([&] { return Results().find("No sound arrived") != std::string::npos; }, 40000))
      << Results();
  ASSERT_TRUE(Eventually([&] { return TestOver(); }, 10000));
  HWND relay = FindWindowA(nullptr, proto::kTitleRelay);
  EXPECT_NE(relay, nullptr);

  for (const char* sound : sounds)
    ASSERT_TRUE(CopyFileA(program.File((std::string(sound) + ".kept").c_str()).c_str(), program.File(sound).c_str(), FALSE));
  PressTest();
  EXPECT_TRUE(Eventually([&] { return Results().find("Recording OK") != std::string::npos; }, 20000))
      << Results();
  ASSERT_TRUE(Eventually([&] { return TestOver(); }, 10000));
  EXPECT_EQ(program.Saved().audioTrell, 1);

  PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
  EXPECT_TRUE(Eventually([&] { return !IsWindow(window); }, 10000));
  Sleep(500);
  EXPECT_TRUE(IsWindow(relay)) << "the relay the settings use was closed";
  if (IsWindow(relay)) PostMessageA(relay, WM_CLOSE, 0, 0);
}

}  // namespace
