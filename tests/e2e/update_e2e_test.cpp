// The update check and the help links as a user meets them: Tavlo started from a program folder
// with its update server pointed at the stand-in (with_update_server.sh starts it beside the test),
// the questions answered, and the addresses the shell handed to the default browser's stand-in.
#include <gtest/gtest.h>

#include "recorder/update/update_site.h"
#include "tests/support/browser_stand_in.h"
#include "tests/support/tavlo_driver.h"
#include "tests/support/message_box_driver.h"
#include "tests/support/update_server_value.h"

namespace {

const char kNewer[] = "New version available 2.1 - 06.30.08.\n\nWould you like to download the new version now?";
const char kNoUpdates[] = " No updates are currently posted. Current version is 2.0 - 05.27.08";
const POINT kHelpSpot = {318, 148};
const int kSettingsHelp = 1076;
const int kCheckForNewVersion = 1047;

using Urls = std::vector<std::string>;

// The settings window's button pressed and handled: the server value it read can change after.
void PressAndWait(HWND settings, int button) {
  SendMessageA(settings, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), LPARAM(GetDlgItem(settings, button)));
}

TEST(TavloUpdate, StartUpQuestionHelpLinksCheckButtonAndShutDownWhileAsking) {
  const std::string newer = UpdateServerAddress(ServerMode::kNewer);
  ASSERT_NE(newer, "") << "run through tests/support/with_update_server.sh";
  UpdateServerValue server;
  ASSERT_TRUE(server.Set(newer));
  BrowserStandIn browser;
  ASSERT_TRUE(browser.registered());
  ProgramFolder program;
  RunningTavlo tavlo;
  tavlo.Start(program);

  // At start-up the newer version is announced; Yes opens that server's download page.
  FoundMessageBox box;
  ASSERT_TRUE(WaitForTavloMessageBox(20000, box));
  EXPECT_EQ(box.text, kNewer);
  ASSERT_TRUE(PressMessageBoxButton(box.box, IDYES));
  Urls want = {DownloadPageUrl(newer)};
  EXPECT_EQ(browser.WaitForOpened(want.size()), want);

  // The panel's help spot opens the guide; the settings window's Help its settings section and
  // closes the window.
  ClickAt(tavlo.panel, kHelpSpot.x, kHelpSpot.y);
  want.push_back(kUserGuideUrl);
  EXPECT_EQ(browser.WaitForOpened(want.size()), want);
  tavlo.OpenSettings();
  tavlo.Press(kSettingsHelp);
  want.push_back(kSettingsGuideUrl);
  EXPECT_EQ(browser.WaitForOpened(want.size()), want);
  EXPECT_TRUE(Eventually([&] { return !IsWindowVisible(tavlo.settings); }));

  // Asked by the user, the same version is reported as no update.
  ASSERT_TRUE(server.Set(UpdateServerAddress(ServerMode::kEqual)));
  tavlo.OpenSettings();
  PressAndWait(tavlo.settings, kCheckForNewVersion);
  EXPECT_EQ(AnswerTavloMessageBox(20000, IDOK), kNoUpdates);

  // One check waits on a server that says nothing, another's question is open: closing the
  // program still ends it at once.
  ASSERT_TRUE(server.Set(UpdateServerAddress(ServerMode::kSilent)));
  PressAndWait(tavlo.settings, kCheckForNewVersion);
  ASSERT_TRUE(server.Set(newer));
  PressAndWait(tavlo.settings, kCheckForNewVersion);
  ASSERT_TRUE(WaitForTavloMessageBox(20000, box));
  EXPECT_EQ(box.text, kNewer);
  tavlo.End();
  EXPECT_FALSE(IsWindow(box.box));
  EXPECT_EQ(browser.Opened(), want);
}

}  // namespace
