// The programs as a user starts them: separate processes, found by their window titles.
#include <gtest/gtest.h>

#include "protocol/names.h"
#include "recorder/engine/vidgrab_command.h"
#include "tests/support/tavlo_driver.h"
#include "tests/support/message_box_driver.h"

namespace {

TEST(Programs, TavloRunsOnceAndEndsCleanly) {
  ProgramFolder program;  // with the level meter its first tick starts
  Process first;
  ASSERT_TRUE(first.Start(program.exe()));
  HWND frame = WaitForWindow(proto::kTitleMainFrame, 20000);
  ASSERT_NE(frame, nullptr);
  EXPECT_FALSE(IsWindowVisible(frame) && [&] {
    RECT r;
    GetWindowRect(frame, &r);
    return r.right > 0 && r.bottom > 0;  // the frame never shows on screen
  }());

  Process second;
  ASSERT_TRUE(second.Start(program.exe()));
  FoundMessageBox box;
  ASSERT_TRUE(WaitForTavloMessageBox(20000, box));
  EXPECT_EQ(box.text, "Vendral is already running");
  // The second instance shows its message and no window of its own.
  EXPECT_EQ(WindowsOf(second.handle()), std::vector<HWND>{box.box});
  PressMessageBoxButton(box.box, IDOK);
  EXPECT_NE(second.Wait(10000), DWORD(STILL_ACTIVE));

  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(first.Wait(10000), 0u);
}

// vidgrab records beside Tavlo and stops answering when told to finish: Tavlo's exit gives up
// on it after its time-out instead of waiting for it.
TEST(Programs, ExitDoesNotWaitForAHungVidgrab) {
  ProgramFolder program;
  RunningTavlo tavlo;
  tavlo.Start(program);

  VidgrabArgs a;
  a.file = program.recordings() + "\\beside.avi";
  a.protocol = 3;
  a.videoBitrate = 1200;
  a.audioBitrate = 64;
  a.frameRate = 10;
  a.xRight = 160;
  a.yBottom = 120;
  a.window = proto::kTitlePanel;
  SetEnvironmentVariableA("TAVLO_VIDGRAB_HANG", "1");  // inherited by the child
  Process vidgrab;
  const bool started = vidgrab.Start(BuildFile("peers\\programs\\vidgrab.exe"), VidgrabCommandLine(a));
  SetEnvironmentVariableA("TAVLO_VIDGRAB_HANG", nullptr);
  ASSERT_TRUE(started);
  ASSERT_NE(WaitForWindow(proto::kTitleVidgrab, 15000), nullptr);

  PostMessageA(tavlo.panel, WM_CLOSE, 0, 0);
  // The hung window holds vidgrab for a minute; Tavlo's send to it times out in seconds.
  EXPECT_EQ(tavlo.process.Wait(20000), 0u);
  vidgrab.Kill();
}

TEST(Programs, RelayStartsAndClosesOnRequest) {
  Process relay;
  ASSERT_TRUE(relay.Start(BuildFile("auxrelay.exe")));
  HWND window = WaitForWindow(proto::kTitleRelay, 20000);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsWindowUnicode(window));
  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(relay.Wait(10000), 0u);
}

}  // namespace
