// The programs as a user starts them: separate processes, found by their window titles.
#include <gtest/gtest.h>

#include "protocol/names.h"
#include "tests/e2e/tavlo_driver.h"
#include "tests/support/message_box_driver.h"

namespace {

TEST(Programs, TavloRunsOnceAndEndsCleanly) {
  Process first;
  ASSERT_TRUE(first.Start(BuildFile("Tavlo.exe")));
  HWND frame = WaitForWindow(proto::kTitleMainFrame, 20000);
  ASSERT_NE(frame, nullptr);
  EXPECT_FALSE(IsWindowVisible(frame) && [&] {
    RECT r;
    GetWindowRect(frame, &r);
    return r.right > 0 && r.bottom > 0;  // the frame never shows on screen
  }());

  Process second;
  ASSERT_TRUE(second.Start(BuildFile("Tavlo.exe")));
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
