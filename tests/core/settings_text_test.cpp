#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "recorder/settings/settings_text.h"

namespace {

std::vector<std::string> SplitCrlf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t at; (at = text.find("\r\n", start)) != std::string::npos; start = at + 2)
    lines.push_back(text.substr(start, at - start));
  lines.push_back(text.substr(start));
  return lines;
}

SettingsRecord Sample() {
  SettingsRecord s;
  strcpy(s.recordingFolder, "C:\\Users\\me\\Videos\\Kel Recordings");
  s.protocol = 3;
  s.videoBitrate = 6000;
  s.audioBitrate = 64;
  s.frameRate = 15;
  strcpy(s.audioSource, "Wave In Capture");
  strcpy(s.audioInput, "Stereo Mix");
  strcpy(s.audioOutput, "Capture");
  s.maxFileSize = 700;
  s.maxFileTime = -5;
  s.audioTestDone = 1;
  s.hide = 1;
  s.audioOnly = 0;
  s.videoOnly = 1;
  s.videoAccel = 1;
  s.onTop = 1;
  s.audioMessage = 1;
  s.videoMessage = 7;
  s.player = 2;
  s.audioTrell = 1;
  s.audioCompression = 1;
  s.autoWnd = 1;
  s.install = 42;
  return s;
}

bool SameExceptVideoMessage(const SettingsRecord& a, const SettingsRecord& b) {
  SettingsRecord x = a, y = b;
  x.videoMessage = y.videoMessage = 0;
  return SettingsEqual(x, y);
}

TEST(SettingsText, FileHasTwentySevenLinesInFixedOrder) {
  std::string text = FormatSettingsText(Sample());
  auto lines = SplitCrlf(text);
  ASSERT_EQ(lines.size(), 27u);
  EXPECT_EQ(lines[0], "Vendral Settings -- Do not delete or alter");
  EXPECT_EQ(lines[1], std::string(53, '*'));
  const char* expected[] = {
      "Recording Folder: C:\\Users\\me\\Videos\\Kel Recordings", "Protocol: 3",
      "Video Bitrate: 6000", "Audio Bitrate: 64", "Frame Rate: 15",
      "Audio Source: Wave In Capture", "Audio Input: Stereo Mix", "Audio Output: Capture",
      "Max File Size: 700", "Max File Time: -5", "Audio Test Done: 1", "Hide: 1",
      "Audio Only: 0", "Video Only: 1", "Video Accel: 1", "OnTop: 1", "Audio Message: 1",
      "Video Message: 0", "Player: 2", "Audio_Trell: 1", "Audio Compression: 1", "AutoWnd: 1",
      "Install: 42"};
  for (size_t i = 0; i < 23; ++i) EXPECT_EQ(lines[i + 2], expected[i]) << "line " << i + 3;
  EXPECT_EQ(lines[25], std::string(53, '*'));
  EXPECT_FALSE(lines[26].empty());
  // No line end after the notice, and no bare LF anywhere.
  EXPECT_NE(text.back(), '\n');
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') EXPECT_EQ(text[i - 1], '\r');
}

TEST(SettingsText, RoundTripKeepsEverythingButVideoMessage) {
  SettingsRecord written = Sample();
  SettingsRecord read;
  ApplySettingsText(FormatSettingsText(written), read);
  EXPECT_TRUE(SameExceptVideoMessage(written, read));
  EXPECT_EQ(read.videoMessage, 0);

  SettingsRecord empty;  // built-in values, empty texts
  SettingsRecord back = Sample();
  ApplySettingsText(FormatSettingsText(empty), back);
  EXPECT_TRUE(SameExceptVideoMessage(empty, back));
}

TEST(SettingsText, BuiltInValues) {
  SettingsRecord s;
  EXPECT_EQ(s.protocol, 1);
  EXPECT_EQ(s.recordingFolder[0], '\0');
  EXPECT_EQ(s.frameRate, 0);
  EXPECT_EQ(SettingsByteLimit(s), 0u);
  s.maxFileSize = 4096;
  EXPECT_EQ(SettingsByteLimit(s), 4096ull * 1048576ull);  // beyond 32 bits
}

TEST(SettingsText, IntegerValues) {
  struct Case { const char* value; int32_t expected; } cases[] = {
      {"12", 12},          {"12MB", 12},        {"  -7", -7},      {"+8", 8},
      {"x", 0},            {"", 0},             {"-", 0},          {"\t 3 4", 3},
      {"2147483647", 2147483647},               {"-2147483648", INT32_MIN},
      {"2147483648", INT32_MAX},                {"99999999999999999999999", INT32_MAX},
      {"-99999999999999999999999", INT32_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseSettingsInt(c.value), c.expected) << c.value;
}

TEST(SettingsText, LineRules) {
  struct Case {
    const char* name;
    std::string file;
    int32_t protocol;
    int32_t maxFileSize;
    const char* folder;
    const char* audioInput;
  } cases[] = {
      {"key found anywhere in the line", " Protocol: 3\r\n", 3, 0, "keep", "keep"},
      {"letters give zero", "Protocol: a\r\n", 0, 0, "keep", "keep"},
      {"digits then letters", "Max File Size: 12abc\r\n", 1, 12, "keep", "keep"},
      {"empty text value", "Audio Input: \r\n", 1, 0, "keep", ""},
      {"folder holding another key", "Recording Folder: C:\\Hide: x\r\n", 1, 0, "C:\\Hide: x",
       "keep"},
      {"last line without line end is lost", "Protocol: 2\r\nProtocol: 3", 2, 0, "keep", "keep"},
      {"repeated key: last wins", "Protocol: 2\r\nProtocol: 0\r\n", 0, 0, "keep", "keep"},
      {"case-sensitive keys", "protocol: 3\r\nPROTOCOL: 2\r\n", 1, 0, "keep", "keep"},
      {"key without its blank", "Protocol:3\r\n", 1, 0, "keep", "keep"},
      {"bare LF ends a line too", "Protocol: 2\n", 2, 0, "keep", "keep"},
      {"zero byte ends the line's text", std::string("Protocol: 2\0Hide: 1\r\n", 21), 2, 0,
       "keep", "keep"},
      {"value holds whatever follows the key", "Audio Input: Line: In \r\n", 1, 0, "keep",
       "Line: In "},
      {"Video Message is never read", "Video Message: 9\r\n", 1, 0, "keep", "keep"},
  };
  for (const auto& c : cases) {
    SettingsRecord s;
    strcpy(s.recordingFolder, "keep");
    strcpy(s.audioInput, "keep");
    s.videoMessage = 5;
    ApplySettingsText(c.file, s);
    EXPECT_EQ(s.protocol, c.protocol) << c.name;
    EXPECT_EQ(s.maxFileSize, c.maxFileSize) << c.name;
    EXPECT_STREQ(s.recordingFolder, c.folder) << c.name;
    EXPECT_STREQ(s.audioInput, c.audioInput) << c.name;
    EXPECT_EQ(s.videoMessage, 5) << c.name;
  }
}

TEST(SettingsText, LongLinesAreReadInPiecesOf255) {
  // 254 characters and a line end fit one piece: the value is taken.
  std::string fits = "Audio Source: " + std::string(240, 'a') + "\r\n";
  ASSERT_EQ(fits.size() - 2, 254u);
  SettingsRecord s;
  ApplySettingsText(fits, s);
  EXPECT_EQ(std::strlen(s.audioSource), 99u);  // cut to the field, never overrun
  EXPECT_EQ(std::string(s.audioSource), std::string(99, 'a'));

  // Over-long line: its first 255 characters are dropped, the rest is a line of its own.
  std::string longLine = std::string(255, 'x') + "Protocol: 2\r\n";
  SettingsRecord t;
  ApplySettingsText(longLine, t);
  EXPECT_EQ(t.protocol, 2);
  std::string keyCut = "Protocol: 2" + std::string(250, 'y') + "\r\n";
  SettingsRecord u;
  ApplySettingsText(keyCut, u);
  EXPECT_EQ(u.protocol, 1);

  // 10 000 characters of a folder: nothing overruns, the record keeps its folder.
  std::string huge = "Recording Folder: " + std::string(10000, 'f') + "\r\n";
  SettingsRecord v;
  strcpy(v.recordingFolder, "keep");
  ApplySettingsText(huge, v);
  EXPECT_LT(std::strlen(v.recordingFolder), sizeof v.recordingFolder);
}

TEST(SettingsText, BinaryBytesAreHarmless) {
  std::string junk;
  for (int i = 0; i < 4096; ++i) junk += char((i * 7919) & 0xFF);
  junk += "\r\nFrame Rate: 25\r\n";
  SettingsRecord s;
  ApplySettingsText(junk, s);
  EXPECT_EQ(s.frameRate, 25);
}

}  // namespace
