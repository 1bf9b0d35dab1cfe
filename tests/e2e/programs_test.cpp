// The programs as a user starts them: separate processes, found by their window titles.
#include <gtest/gtest.h>

#include "protocol/names.h"
#include "tests/e2e/process.h"
#include "tests/support/message_box_driver.h"

namespace {

const std::string kBuild = TAVLO_BUILD_DIR;

TEST(Programs, TavloRunsOnceAndEndsCleanly) {
  Process first;
  ASSERT_TRUE(first.Start(kBuild + "\\Tavlo.exe"));
  HWND frame = WaitForWindow(proto::kTitleMainFrame, 20000);
  ASSERT_NE(frame, nullptr);
  EXPECT_FALSE(IsWindowVisible(frame) && [&] {
    RECT r;
    GetWindowRect(frame, &r);
    return r.right > 0 && r.bottom > 0;  // the frame never shows on screen
  }());

  Process second;
  ASSERT_TRUE(second.Start(kBuild + "\\Tavlo.exe"));
  EXPECT_EQ(AnswerTavloMessageBox(20000, IDOK), "Vendral is already running");
  EXPECT_NE(second.Wait(10000), DWORD(STILL_ACTIVE));

  PostMessageA(frame, WM_CLOSE, 0, 0);
  EXPECT_EQ(first.Wait(10000), 0u);
}

TEST(Programs, RelayStartsAndClosesOnRequest) {
  Process relay;
  ASSERT_TRUE(relay.Start(kBuild + "\\auxrelay.exe"));
  HWND window = WaitForWindow(proto::kTitleRelay, 20000);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsWindowUnicode(window));
  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(relay.Wait(10000), 0u);
}

}  // namespace
