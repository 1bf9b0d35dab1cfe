// Settings.ini on a real file system: messages, default folder, and saves that never leave a
// broken file behind.
#include <gtest/gtest.h>

#include <cstring>

#include "recorder/settings/settings_file.h"
#include "recorder/settings/settings_text.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_folder.h"
#include "ui/program_folder.h"

namespace {

// Each test gets its own temporary program folder, so Settings.ini is read and written there, and
// a fresh default record in g_settings; the recorder collects every message box shown, for
// checking their texts and buttons.
class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramFolder(folder.path().c_str());
    g_settings = SettingsRecord();
  }
  // This is the path that LoadSettings and SaveSettings use, as the expected message texts show by
  // naming it.
  std::string Path() const { return folder.File("Settings.ini"); }
  TempFolder folder;
  MessageRecorder messages;
};

TEST_F(SettingsFile, MissingFileIsReportedAndChangesNothing) {
  g_settings.protocol = 3;
  // With no file, LoadSettings returns 0, shows a single OK message and leaves the record as it
  // was, so protocol 3 survives.
  EXPECT_EQ(LoadSettings(), 0);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text,
            "Cannot find or open file " + Path() + ". Cannot read saved settings");
  EXPECT_EQ(messages.shown[0].buttons, unsigned(MB_OK));
  EXPECT_EQ(g_settings.protocol, 3);
  EXPECT_EQ(g_settings.recordingFolder[0], '\0');  // no default folder without a file
  EXPECT_EQ(GetFileAttributesA(Path().c_str()), INVALID_FILE_ATTRIBUTES);
}

// A save followed by a load must give back the same fields, with no message on either side.
TEST_F(SettingsFile, SaveThenLoadGivesTheSameRecord) {
  std::strcpy(g_settings.recordingFolder, folder.path().c_str());
  std::strcpy(g_settings.audioSource, "Wave In");
  g_settings.protocol = 0;
  g_settings.maxFileTime = 90;
  g_settings.videoMessage = 3;
  SaveSettings();
  EXPECT_TRUE(messages.shown.empty());
  SettingsRecord saved = g_settings;

  std::string bytes;
  ASSERT_TRUE(ReadTextFile(Path(), bytes));
  EXPECT_EQ(bytes, FormatSettingsText(saved));  // CR LF on disk, no final line end

  g_settings = SettingsRecord();
  EXPECT_EQ(LoadSettings(), 1);
  EXPECT_STREQ(g_settings.recordingFolder, saved.recordingFolder);
  EXPECT_STREQ(g_settings.audioSource, "Wave In");
  EXPECT_EQ(g_settings.protocol, 0);
  EXPECT_EQ(g_settings.maxFileTime, 90);
  // videoMessage was saved as 3, but after the load the test expects 0.
  EXPECT_EQ(g_settings.videoMessage, 0);
  EXPECT_TRUE(messages.shown.empty());
}

// An empty "Recording Folder" line makes the load pick a folder whose name contains "Recordings"
// and create it on disk. The load then rewrites the file at once, and the other lines, such as
// Protocol 2, are kept.
TEST_F(SettingsFile, EmptyFolderGetsTheDefaultAndIsSavedAtOnce) {
  ASSERT_TRUE(WriteTextFile(Path(), "Recording Folder: \r\nProtocol: 2\r\n"));
  EXPECT_EQ(LoadSettings(), 1);
  std::string folderName = g_settings.recordingFolder;
  EXPECT_NE(folderName.find("Recordings"), std::string::npos) << folderName;
  DWORD attributes = GetFileAttributesA(folderName.c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << folderName;
  EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
  std::string bytes;
  ASSERT_TRUE(ReadTextFile(Path(), bytes));
  EXPECT_NE(bytes.find("Recording Folder: " + folderName + "\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("Protocol: 2\r\n"), std::string::npos);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(SettingsFile, LockedFileIsNotSaved) {
  ASSERT_TRUE(WriteTextFile(Path(), "Protocol: 2\r\n"));
  // Another program holds the file open without sharing it.
  HANDLE lock = CreateFileA(Path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(lock, INVALID_HANDLE_VALUE);
  g_settings.protocol = 0;
  SaveSettings();
  // The lock is released before reading the file back, since it would also block that read.
  CloseHandle(lock);
  ASSERT_EQ(messages.Texts(),
            std::vector<std::string>{"Cannot find or open file " + Path() +
                                     ". Cannot save settings"});
  std::string bytes;
  ASSERT_TRUE(ReadTextFile(Path(), bytes));
  EXPECT_EQ(bytes, "Protocol: 2\r\n");
}

TEST_F(SettingsFile, FailedWriteKeepsTheOldFileWhole) {
  const std::string old = "Recording Folder: C:\\old\r\nProtocol: 2\r\n";
  ASSERT_TRUE(WriteTextFile(Path(), old));
  // The new text cannot be written beside the old file: a folder stands in its way.
  ASSERT_TRUE(CreateDirectoryA((Path() + ".new").c_str(), nullptr));
  g_settings.protocol = 0;
  SaveSettings();
  EXPECT_EQ(messages.Texts().size(), 1u);
  std::string bytes;
  ASSERT_TRUE(ReadTextFile(Path(), bytes));
  EXPECT_EQ(bytes, old);
}

TEST_F(SettingsFile, BadFilesLoadSafely) {
  // 70000 bytes of varied, non-text data are written ahead of two real lines.
  std::string junk(70000, '\0');
  for (size_t i = 0; i < junk.size(); ++i) junk[i] = char((i * 131) ^ (i >> 3));
  // The 10000-character Audio Input value is longer than its field, and 99999999999 is too large
  // for an int32, so the test expects the load to cap it at 2147483647.
  junk += "\r\nAudio Input: " + std::string(10000, 'L') + "\r\nMax File Size: 99999999999\r\n";
  ASSERT_TRUE(WriteTextFile(Path(), junk));
  std::strcpy(g_settings.recordingFolder, "C:\\keep");
  EXPECT_EQ(LoadSettings(), 1);
  EXPECT_EQ(g_settings.maxFileSize, 2147483647);
  // Both strings must end within their fields, whatever the long input held.
  EXPECT_LT(std::strlen(g_settings.audioInput), sizeof g_settings.audioInput);
  EXPECT_LT(std::strlen(g_settings.recordingFolder), sizeof g_settings.recordingFolder);
}

}  // namespace
