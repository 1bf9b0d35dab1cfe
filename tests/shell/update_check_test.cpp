// The update check's network side under Wine against the update server's stand-in, one way of
// answering per loopback address (tests/support/update_server.py, started by
// with_update_server.sh): what the user is told for each reply, and that every check ends.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "recorder/update/update_check.h"
#include "recorder/update/update_site.h"
#include "tests/support/message_recorder.h"
#include "tests/support/update_server_value.h"
#include "ui/win.h"
#include <winsock2.h>

namespace {

const char kNewer[] = "New version available 2.1 - 06.30.08.\n\nWould you like to download the new version now?";
const char kNoUpdatesEqual[] = " No updates are currently posted. Current version is 2.0 - 05.27.08";
const char kNoUpdatesOlder[] = " No updates are currently posted. Current version is 1.9 - 01.01.08";

class UpdateCheck : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
  }
  void SetUp() override {
    ASSERT_NE(UpdateServerAddress(ServerMode::kEqual), "")
        << "run through tests/support/with_update_server.sh (no update server beside the test)";
  }
  void TearDown() override { g_updateAsked = false; }

  // One check against the stand-in, answered No; false when it did not end in time.
  bool Ask(ServerMode mode, unsigned limitMs = kReplyLimitMs) {
    const std::string address = UpdateServerAddress(mode);
    std::packaged_task<void()> task([&] { AskUpdateServer(address.c_str(), address.c_str(), limitMs); });
    auto done = task.get_future();
    std::thread check(std::move(task));
    // Far beyond what any reply here takes, even on a loaded machine.
    if (done.wait_for(std::chrono::seconds(40)) != std::future_status::ready) {
      check.detach();
      return false;
    }
    check.join();
    return true;
  }

  std::vector<std::string> Shown(ServerMode mode, bool asked, unsigned limitMs = kReplyLimitMs) {
    g_updateAsked = asked;
    MessageRecorder messages;
    messages.answers = {IDNO};
    EXPECT_TRUE(Ask(mode, limitMs)) << int(mode) << ": the check did not end";
    return messages.Texts();
  }
};

using Texts = std::vector<std::string>;

TEST_F(UpdateCheck, TellsTheUserWhatTheServerAnswered) {
  struct Case {
    ServerMode mode;
    bool asked;
    Texts want;
  } cases[] = {
      {ServerMode::kEqual, false, {}},
      {ServerMode::kEqual, true, {kNoUpdatesEqual}},
      {ServerMode::kNewer, false, {kNewer}},
      {ServerMode::kOlder, false, {}},
      {ServerMode::kOlder, true, {kNoUpdatesOlder}},
      // The reply in five-byte pieces, and the marker split between a long and a short piece.
      {ServerMode::kPieces, false, {kNewer}},
      {ServerMode::kSplit, false, {kNewer}},
      // Nothing to read a version from: nothing shown, also when the user asked.
      {ServerMode::kNoMarker, true, {}},
      {ServerMode::kEndless, true, {}},
      {ServerMode::kClose, true, {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Shown(c.mode, c.asked), c.want) << "mode " << int(c.mode) << (c.asked ? ", asked" : "");
}

TEST_F(UpdateCheck, ASilentServerHoldsTheCheckNoLongerThanItsLimit) {
  // The server accepts, reads the request and then says nothing, keeping the connection open.
  EXPECT_EQ(Shown(ServerMode::kSilent, true, 1500), Texts{});
}

TEST_F(UpdateCheck, NothingListeningShowsNothing) {
  g_updateAsked = true;
  MessageRecorder messages;
  AskUpdateServer("127.0.0.1", "127.0.0.1", kReplyLimitMs);  // the prefix's stand-in: refused
  EXPECT_EQ(messages.Texts(), Texts{});
}

TEST_F(UpdateCheck, TheServerComesFromTheRegistry) {
  UpdateServerValue value;
  ASSERT_TRUE(value.Remove());
  EXPECT_EQ(UpdateServerHost(), kDefaultUpdateHost);
  struct Case {
    const char* stored;
    std::string host;
  } cases[] = {
      {"", kDefaultUpdateHost},
      {"127.0.0.1", "127.0.0.1"},
      {"updates.example.org", "updates.example.org"},
      // Meant to point elsewhere but no host name: no server is asked.
      {"updates.example.org\r\nX-Evil: 1", ""},
      {"http://updates.example.org/", ""},
      {"updates.example.org:8080", ""},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(value.Set(c.stored));
    EXPECT_EQ(UpdateServerHost(), c.host) << c.stored;
  }
  char address[16];
  ASSERT_TRUE(ResolveUpdateServer("127.1.2.3", address));
  EXPECT_STREQ(address, "127.1.2.3");
}

}  // namespace
