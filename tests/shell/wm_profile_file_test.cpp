// The profile file "NorvProf.prx" written into a real program folder.
#include <gtest/gtest.h>

#include <functional>

#include "recorder/engine/wm_profile_file.h"
#include "recorder/engine/wm_profile_text.h"
#include "tests/shell/dshow_test_support.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_folder.h"
#include "ui/program_folder.h"

namespace {

// Points the program folder at a fresh temporary folder for each test and restores the previous
// folder afterwards. messages and trace collect whatever the code under test shows and traces.
class ProfileFile : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = ProgramFolder();
    SetProgramFolder(folder.path().c_str());
  }
  // Restoring the folder keeps later tests from writing into a deleted temporary folder.
  void TearDown() override { SetProgramFolder(saved.c_str()); }

  std::string Bytes() {
    std::string bytes;
    EXPECT_TRUE(ReadTextFile(folder.File("NorvProf.prx"), bytes)) << "no profile file";
    return bytes;
  }
  bool Exists() {
    return GetFileAttributesA(folder.File("NorvProf.prx").c_str()) != INVALID_FILE_ATTRIBUTES;
  }
  // The UTF-16LE text up to its first zero character, back in 8 bits (the text is ASCII), and
  // whether every byte after it is zero.
  static std::string Decode(const std::string& bytes, bool& zeroPadded) {
    std::string text;
    size_t i = 0;
    // Steps two bytes at a time, so a trailing odd byte is never read as a character.
    for (; i + 1 < bytes.size(); i += 2) {
      unsigned lo = static_cast<unsigned char>(bytes[i]), hi = static_cast<unsigned char>(bytes[i + 1]);
      // The first 0x0000 pair ends the text and leaves i pointing at it. For example,
      // "<\0p\0\0\0\0\0" gives "<p" and zeroPadded true.
      if (lo == 0 && hi == 0) break;
      EXPECT_EQ(hi, 0u) << "non-ASCII character at " << i;
      text += static_cast<char>(lo);
    }
    // npos means nothing but zero bytes from the terminator on. This is also true when i has
    // reached the end.
    zeroPadded = bytes.find_first_not_of('\0', i) == std::string::npos;
    return text;
  }

  TempFolder folder;
  std::string saved;
  MessageRecorder messages;
  TraceLines trace;
};

TEST_F(ProfileFile, IsTheTextInUtf16PaddedToExactly20000Bytes) {
  // A longer file from before is replaced, not overwritten in place.
  ASSERT_TRUE(WriteTextFile(folder.File("NorvProf.prx"), std::string(30000, 'x')));
  // The writers return 1 on success and 0 when nothing was written.
  ASSERT_EQ(WriteAudioVideoProfile(640, 480, 1200, 128, 20), 1);
  const std::string bytes = Bytes();
  // Exactly 20000 even though the earlier file held 30000 bytes, so the old file was not merely
  // overwritten from the start.
  ASSERT_EQ(bytes.size(), 20000u);
  // The file begins directly with '<' in UTF-16LE, with no FF FE before it.
  EXPECT_EQ(bytes.compare(0, 4, std::string("<\0p\0", 4)), 0) << "no byte-order mark";
  bool zeroPadded = false;
  const std::string text = Decode(bytes, zeroPadded);
  EXPECT_TRUE(zeroPadded);
  const std::string expected = WmAudioVideoProfileText(640, 480, 1200, *FindWmAudioRow(128), 20);
  EXPECT_EQ(text, expected);
  // Exactly one trace line: the header followed by the same text that was written.
  EXPECT_EQ(trace.lines, std::vector<std::string>{"\r\nNorvProfile: \r\n\r\n" + expected});
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ProfileFile, EachKindWritesItsText) {
  struct Case { std::function<int()> write; std::string expected; } cases[] = {
      {[] { return WriteVideoOnlyProfile(320, 240, 500, 15); },
       WmVideoOnlyProfileText(320, 240, 500, 15)},
      {[] { return WriteAudioOnlyProfile(64); }, WmAudioOnlyProfileText(*FindWmAudioRow(64))},
      {[] { return WriteAudioVideoProfile(1280, 720, 6000, 256, 30); },
       WmAudioVideoProfileText(1280, 720, 6000, *FindWmAudioRow(256), 30)},
  };
  // Each case overwrites the file left by the previous one, so size and text are checked against
  // that case's own output.
  for (const auto& c : cases) {
    ASSERT_EQ(c.write(), 1);
    const std::string bytes = Bytes();
    EXPECT_EQ(bytes.size(), 20000u);
    bool zeroPadded = false;
    EXPECT_EQ(Decode(bytes, zeroPadded), c.expected);
    EXPECT_TRUE(zeroPadded);
  }
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ProfileFile, OutOfBoundsVideoWritesNothingAndShowsNothing) {
  // Each case puts one value just past a bound while the others stay at values accepted elsewhere
  // in this file.
  struct Case { int w, h, kbps, fps; } cases[] = {
      {0, 480, 1200, 20}, {640, 0, 1200, 20}, {-640, 480, 1200, 20}, {640, 480, 31, 20},
      {640, 480, 6001, 20}, {640, 480, 1200, 4}, {640, 480, 1200, 31}};
  for (const auto& c : cases) {
    EXPECT_EQ(WriteVideoOnlyProfile(c.w, c.h, c.kbps, c.fps), 0);
    EXPECT_EQ(WriteAudioVideoProfile(c.w, c.h, c.kbps, 128, c.fps), 0);
    // Neither writer may leave a file behind for any of these cases.
    EXPECT_FALSE(Exists()) << c.w << "x" << c.h << " " << c.kbps << " " << c.fps;
  }
  // An existing file is left as it was.
  ASSERT_TRUE(WriteTextFile(folder.File("NorvProf.prx"), "earlier"));
  EXPECT_EQ(WriteVideoOnlyProfile(640, 480, 6001, 20), 0);
  // The earlier contents are untouched, not truncated or replaced.
  EXPECT_EQ(Bytes(), "earlier");
  EXPECT_TRUE(messages.shown.empty());
  EXPECT_TRUE(trace.lines.empty());
}

TEST_F(ProfileFile, AudioRateOutsideTheTableIsRefused) {
  const std::string refusal =
      "The audio bit rate 160 kbit/s cannot be used for Windows Media 9. "
      "Choose 32, 64, 96, 128, 192 or 256 kbit/s in the settings.";
  EXPECT_EQ(WriteAudioOnlyProfile(160), 0);
  EXPECT_EQ(WriteAudioVideoProfile(640, 480, 1200, 160, 20), 0);
  // 160 is not in the audio table, so each writer shows the refusal once.
  EXPECT_EQ(messages.Texts(), (std::vector<std::string>{refusal, refusal}));
  EXPECT_FALSE(Exists());
  // Bounds come first: out-of-bounds video with a bad audio rate stays silent.
  messages.shown.clear();
  // The frame rate of 31 is out of bounds. The call returns 0 without the audio refusal, so bounds
  // are checked before the audio rate is looked up.
  EXPECT_EQ(WriteAudioVideoProfile(640, 480, 1200, 160, 31), 0);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(ProfileFile, UnwritableFolderIsReported) {
  // The folder does not exist, so the file cannot be created.
  SetProgramFolder(folder.File("missing").c_str());
  EXPECT_EQ(WriteAudioOnlyProfile(128), 0);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Cannot create profile  file"});
}

}  // namespace
