// External-recorder mode with the vidgrab stand-in of the program folder: the start hands the
// recording to vidgrab, the stop tells it to finish; a vidgrab still running is closed first.
#include "ui/win.h"
#include <shellapi.h>

#include "protocol/names.h"
#include "recorder/engine/recording_control.h"
#include "recorder/engine/recording_info_box.h"
#include "recorder/engine/recording_state.h"
#include "recorder/engine/recording_texts.h"
#include "recorder/settings/settings_file.h"
#include "tests/recording/recording_fixture.h"
#include "ui/find_window.h"
#include "ui/pump_wait.h"

namespace {

using ::testing::PrintToString;

// Waits while dispatching until the vidgrab window exists (or no longer does).
bool WaitForVidgrab(bool present, unsigned ms) {
  const DWORD start = GetTickCount();
  for (;;) {
    if ((FindWindowByTitle(proto::kTitleVidgrab) != nullptr) == present) return true;
    if (GetTickCount() - start > ms) return false;
    PumpWait(50);
  }
}

class ExternalTest : public RecordingTest {
 protected:
  void SetUp() override {
    RecordingTest::SetUp();
    g_settings.audioTrell = 1;
  }
  void TearDown() override {
    // No vidgrab outlives its test.
    if (HWND w = FindWindowByTitle(proto::kTitleVidgrab)) PostMessageA(w, WM_CLOSE, 0, 0);
    WaitForVidgrab(false, 3000);
    RecordingTest::TearDown();
  }
  bool VidgrabMissing() {
    if (GetFileAttributesA((program + "\\vidgrab.exe").c_str()) != INVALID_FILE_ATTRIBUTES)
      return false;
    reason = "vidgrab.exe is not installed in the program folder";
    return true;
  }
  // A vidgrab left running by an earlier recording, writing "earlier.wmv"; its window.
  HWND StartEarlierVidgrab(bool ignoresClose) {
    const std::string parameters =
        "-file \"" + File("earlier.wmv") +
        "\" -fmt 1 -kv 2000 -ka 128 -fr 15 -va 0 -cap 1 -asrc \"trell\" -show 0 -xT 96 -yT 80 "
        "-xB 424 -yB 320 -wnd \"Tavlo\" -aonly 0";
    // The stand-in reads this when it starts.
    SetEnvironmentVariableA("TAVLO_VIDGRAB_IGNORE_CLOSE", ignoresClose ? "1" : nullptr);
    ShellExecuteA(nullptr, "open", (program + "\\vidgrab.exe").c_str(), parameters.c_str(),
                  nullptr, SW_SHOWNORMAL);
    SetEnvironmentVariableA("TAVLO_VIDGRAB_IGNORE_CLOSE", nullptr);
    // vidgrab makes its file before its window.
    if (!WaitForVidgrab(true, 20000) || !Exists("earlier.wmv")) return nullptr;
    return FindWindowByTitle(proto::kTitleVidgrab);
  }
  // Waits for the panel tick to find vidgrab's file.
  bool WaitForRecordingStatus(unsigned ms) {
    const std::string want = RecordingStatusText(g_currentFile.name);
    const DWORD start = GetTickCount();
    while (Status() != want) {
      if (GetTickCount() - start > ms) return false;
      PumpWait(100);
    }
    return true;
  }
};

TEST_F(ExternalTest, VidgrabRecordsFromStartToStop) {
  if (VidgrabMissing()) GTEST_SKIP() << reason;
  RecordButtonPressed();
  const DWORD started = GetTickCount();
  EXPECT_TRUE(messages.shown.empty()) << PrintToString(messages.Texts());
  ASSERT_TRUE(g_recording.active());
  EXPECT_TRUE(g_recording.externalMode);
  EXPECT_EQ(g_recording.life.phase(), RecordingPhase::kRunning);
  EXPECT_STREQ(g_currentFile.name, "Tavlo.wmv");
  EXPECT_EQ(InfoText(),
            "Waiting for the audio stream...\r\nPlease refresh your browser or media player");
  EXPECT_EQ(Status(), "Initialize recording...");
  ASSERT_TRUE(WaitForVidgrab(true, 20000));

  // The first tick that finds vidgrab's file shows it and starts the clock again.
  ASSERT_TRUE(WaitForRecordingStatus(10000)) << Status();
  EXPECT_TRUE(g_recording.startTimeReset);
  RecordFor(1500);
  const double seconds = (GetTickCount() - started) / 1000.0;  // vidgrab ran at most this long

  RecordButtonPressed();  // Record while vidgrab records: the stop branch
  EXPECT_FALSE(g_recording.active());
  EXPECT_FALSE(g_recording.startTimeReset);
  EXPECT_TRUE(WaitForVidgrab(false, 3000));
  EXPECT_TRUE(messages.shown.empty()) << PrintToString(messages.Texts());
  EXPECT_EQ(Status(), RecordingStoppedText(SizeOf("Tavlo.wmv")));
  EXPECT_TRUE(Shows(PanelImage::kRecord, SkinImage::kRecord));
  EXPECT_EQ(InfoBoxWindow(), nullptr);
  ExpectFrames("Tavlo.wmv", seconds);
}

TEST_F(ExternalTest, ARunningVidgrabIsClosedBeforeTheStart) {
  if (VidgrabMissing()) GTEST_SKIP() << reason;
  HWND first = StartEarlierVidgrab(false);
  ASSERT_NE(first, nullptr);

  const DWORD start = GetTickCount();
  RecordButtonPressed();
  EXPECT_GE(GetTickCount() - start, 1000u);  // the close takes its second
  EXPECT_TRUE(messages.shown.empty()) << PrintToString(messages.Texts());
  ASSERT_TRUE(g_recording.active());
  EXPECT_FALSE(IsWindow(first));
  EXPECT_TRUE(Exists("earlier.wmv"));  // the closed one finished its file
  ASSERT_TRUE(WaitForVidgrab(true, 20000));
  RecordButtonPressed();
  EXPECT_FALSE(g_recording.active());
  EXPECT_TRUE(WaitForVidgrab(false, 3000));
}

TEST_F(ExternalTest, AVidgrabThatIgnoresTheCloseFailsTheStartAfterAboutTwoSeconds) {
  if (VidgrabMissing()) GTEST_SKIP() << reason;
  HWND stubborn = StartEarlierVidgrab(true);
  ASSERT_NE(stubborn, nullptr);
  const DWORD start = GetTickCount();
  RecordButtonPressed();
  const DWORD took = GetTickCount() - start;
  EXPECT_GE(took, 1900u);
  EXPECT_LT(took, 5000u);
  EXPECT_EQ(messages.Texts(),
            std::vector<std::string>{"Unable to start recording. Cannot close program vidgrab.exe"});
  EXPECT_FALSE(g_recording.active());
  EXPECT_EQ(g_recording.life.phase(), RecordingPhase::kIdle);
  EXPECT_TRUE(IsWindow(stubborn));
  EXPECT_EQ(InfoBoxWindow(), nullptr);
  EXPECT_TRUE(Shows(PanelImage::kRecord, SkinImage::kRecord));
}

}  // namespace
