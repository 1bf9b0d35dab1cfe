// The update server's reply as it arrives in pieces, the version it names against ours, the host
// names the check may ask, and its request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recorder/update/update_reply.h"
#include "recorder/update/update_site.h"

namespace {

const std::string kHead = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n";

// The version found after feeding the pieces in order ("" when none), and whether it was complete
// before the reply ended.
struct Found {
  std::string version;
  bool beforeEnd = false;
  bool found = false;
};

Found Feed(const std::vector<std::string>& pieces) {
  UpdateReply reply;
  Found f;
  for (const auto& piece : pieces) {
    reply.Append(piece.data(), piece.size());
    if (reply.Version(false, f.version)) {
      f.found = f.beforeEnd = true;
      return f;
    }
  }
  f.found = reply.Version(true, f.version);
  return f;
}

TEST(UpdateReply, FindsTheVersionHoweverTheReplyIsCut) {
  const std::string body = kHead + "Tavlo Version: 2.1 - 06.30.08\r\nmore\r\n";
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    Found want;
  } cases[] = {
      {"one piece", {body}, {"2.1 - 06.30.08", true, true}},
      {"marker split", {kHead + "Tavlo Ver", "sion: 2.1 - 06.30.08\r\n"}, {"2.1 - 06.30.08", true, true}},
      {"version split", {kHead + "Tavlo Version: 2.1 - 06", ".30.08\r", "\n"}, {"2.1 - 06.30.08", true, true}},
      // An earlier, longer piece leaves nothing of itself behind a later, shorter one.
      {"long then short", {kHead + std::string(150, 'x') + "Tavlo", " Version: 1.9 - 01.01.08\r\n"},
       {"1.9 - 01.01.08", true, true}},
      {"repeated marker: the first counts",
       {kHead + "Tavlo Version: 2.0 - 05.27.08\r\nTavlo Version: 9.9 - 01.01.09\r\n"},
       {"2.0 - 05.27.08", true, true}},
      {"no line end: complete when the reply ends", {kHead + "Tavlo Version: 2.1"}, {"2.1", false, true}},
      {"200 bytes after the marker are the version", {"Tavlo Version: " + std::string(250, '7')},
       {std::string(200, '7'), true, true}},
      {"a zero byte ends the text", {std::string("Tavlo Version: 2.1\0junk\r\n", 25)}, {"2.1", true, true}},
      {"empty version", {"Tavlo Version: \r\n"}, {"", true, true}},
      {"no marker", {kHead + "Not found\r\n"}, {"", false, false}},
      {"marker cut at its end", {kHead + "Tavlo Version:"}, {"", false, false}},
      {"lower case is no marker", {"tavlo version: 2.1\r\n"}, {"", false, false}},
  };
  for (const auto& c : cases) {
    const Found got = Feed(c.pieces);
    EXPECT_EQ(got.found, c.want.found) << c.name;
    EXPECT_EQ(got.version, c.want.version) << c.name;
    EXPECT_EQ(got.beforeEnd, c.want.beforeEnd) << c.name;
  }
}

TEST(UpdateReply, ALongerReplyIsCutAtTheBuffer) {
  UpdateReply reply;
  const std::string filler(1000, 'h');
  for (int i = 0; i < 10 && !reply.Full(); ++i) reply.Append(filler.data(), filler.size());
  ASSERT_TRUE(reply.Full());
  EXPECT_EQ(reply.length, UpdateReply::kCapacity - 1);
  EXPECT_EQ(reply.text[UpdateReply::kCapacity - 1], '\0');
  // A marker arriving after the cut is never seen; nothing more is written.
  const std::string late = "Tavlo Version: 2.1 - 06.30.08\r\n";
  reply.Append(late.data(), late.size());
  EXPECT_EQ(reply.length, UpdateReply::kCapacity - 1);
  std::string version;
  EXPECT_FALSE(reply.Version(true, version));

  // A version line that reaches the cut is what there is of it.
  UpdateReply edge;
  const std::string head(UpdateReply::kCapacity - 1 - 18, 'h');
  edge.Append(head.data(), head.size());
  edge.Append(late.data(), late.size());
  EXPECT_FALSE(edge.Version(false, version));
  ASSERT_TRUE(edge.Version(true, version));
  EXPECT_EQ(version, "2.1");
}

TEST(UpdateVersion, NewerOnlyWhenTheNumberIsGreater) {
  struct Case {
    const char* server;
    bool newer;
  } cases[] = {
      {"2.0 - 05.27.08", false},  // our own
      {"2.1 - 06.30.08", true},
      {"1.9 - 01.01.08", false},
      {"2.0 - 06.01.09", false},  // same number, other date
      {"2.0.1 - 06.01.09", true},  // 201
      {"3", false},  // the dots are dropped, not weighed: 3 is less than 20
      {"3.0 - 01.01.10", true},
      {"21", true},
      {"2.0", false},
      {"002.1 - x", true},
      {"10.0 - 01.01.10", true},
      {"", false},
      {" 2.1 - 06.30.08", false},  // nothing before the first blank
      {"abc", false},
      {"2.1a - 06.30.08", false},
      {"-5", false},
      {"+21", false},
      {"2,1 - 06.30.08", false},
      {"...", false},
      {"2147483647", true},
      {"2147483648", false},            // does not fit
      {"99999999999999999999 - x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsNewerVersion(c.server), c.newer) << '"' << c.server << '"';

  int32_t n = 0;
  ASSERT_TRUE(VersionNumber(kOwnVersion, n));
  EXPECT_EQ(n, 20);
  ASSERT_TRUE(VersionNumber("2.1 - 06.30.08", n));
  EXPECT_EQ(n, 21);
  // Our own text is compared as a whole first: an own version that is no number is never older.
  EXPECT_FALSE(IsNewerVersion("2.1", "beta"));
}

TEST(UpdateRequest, ExactLinesAndOnlyHostNamesInThem) {
  EXPECT_EQ(UpdateRequest("www.tavlosoftware.com"),
            "GET /VersionTavlo.txt HTTP/1.1\r\nAccept: */*\r\nUser-Agent: Brisk\r\n"
            "Host: www.tavlosoftware.com\r\nConnection: Close\r\n\r\n");
  EXPECT_TRUE(IsUpdateHostName(kDefaultUpdateHost));
  EXPECT_TRUE(IsUpdateHostName("127.0.0.1"));
  EXPECT_TRUE(IsUpdateHostName("updates-1.example.org"));
  EXPECT_TRUE(IsUpdateHostName(std::string(253, 'a')));
  const std::vector<std::string> bad = {"",      "a b", "a\r\nX-Evil: 1",     "host:8080",
                                       "a/b",   "a?b", std::string(254, 'a'), std::string("a\0b", 3)};
  for (const auto& host : bad)
    EXPECT_FALSE(IsUpdateHostName(host)) << host;
  EXPECT_EQ(DownloadPageUrl("127.0.0.1"), "http://127.0.0.1/download.html");
}

}  // namespace
