// Naming the current file in a real recording folder.
#include <gtest/gtest.h>

#include <cstring>

#include "recorder/engine/file_naming.h"
#include "recorder/engine/recording_state.h"
#include "recorder/settings/settings_file.h"
#include "recorder/settings/settings_window_fields.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_folder.h"

namespace {

// Each test gets a fresh settings record whose recording folder is an empty temporary folder. The
// message recorder catches any message that the naming shows.
class FileNamingShell : public ::testing::Test {
 protected:
  void SetUp() override {
    g_settings = SettingsRecord();
    std::strcpy(g_settings.recordingFolder, folder.path().c_str());
  }
  // Creates a file under the given name, so the next naming finds that name taken.
  void Touch(const std::string& name) { ASSERT_TRUE(WriteTextFile(folder.File(name), "x")); }
  TempFolder folder;
  MessageRecorder messages;
};

TEST_F(FileNamingShell, SuccessiveRecordingsCountUp) {
  g_settings.protocol = 1;
  NameCurrentFile();
  EXPECT_EQ(std::string(g_currentFile.ansi), folder.File("Tavlo.wmv"));
  EXPECT_STREQ(g_currentFile.name, "Tavlo.wmv");
  // For this ASCII path, the wide copy has one character per ANSI byte.
  EXPECT_EQ(std::wstring(g_currentFile.wide).size(), std::strlen(g_currentFile.ansi));
  Touch(g_currentFile.name);
  NameCurrentFile();
  EXPECT_STREQ(g_currentFile.name, "Tavlo[2].wmv");
  Touch(g_currentFile.name);
  g_settings.protocol = 0;
  // With the plain name and the [2] name both taken, protocol 0 switches to .mpg and the test
  // expects [3]. Names with other extensions therefore also count as taken.
  NameCurrentFile();
  EXPECT_STREQ(g_currentFile.name, "Tavlo[3].mpg");
  EXPECT_TRUE(messages.shown.empty());
}

// Neither a folder nor a side file whose name begins with the default name counts as taken, so the
// plain name with protocol 3's .avi extension is expected.
TEST_F(FileNamingShell, SubfoldersAndSideFilesDoNotClash) {
  ASSERT_TRUE(CreateDirectoryA(folder.File("Tavlo old").c_str(), nullptr));
  Touch("Tavlo (brisk).txt");
  g_settings.protocol = 3;
  NameCurrentFile();
  EXPECT_STREQ(g_currentFile.name, "Tavlo.avi");
}

TEST_F(FileNamingShell, MissingFolderIsReported) {
  const std::string missing = folder.File("gone");
  std::strcpy(g_settings.recordingFolder, missing.c_str());
  NameCurrentFile();
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Cannot find directory " + missing});
  // When the folder is missing, the path becomes the folder plus _FAIL_, and
  // UniqueNameInRecordingFolder returns _FAIL_ alone.
  EXPECT_EQ(std::string(g_currentFile.ansi), missing + "\\_FAIL_");
  EXPECT_EQ(UniqueNameInRecordingFolder("Tavlo.wmv"), "_FAIL_");
}

TEST_F(FileNamingShell, LongFolderAndNameStayWithinTheAnsiCopy) {
  std::string deep = folder.path();
  // Adds levels of 40-character folder names until the path is at least 200 characters, and the
  // folder plus the default name must still fit the ANSI copy.
  while (deep.size() < 200) {
    deep += "\\" + std::string(40, 'd');
    CreateDirectoryA(deep.c_str(), nullptr);
  }
  std::strcpy(g_settings.recordingFolder, deep.c_str());
  NameCurrentFile();  // no settings window: default name
  EXPECT_EQ(std::string(g_currentFile.ansi), deep + "\\Tavlo.wmv");
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace

namespace {

// A stand-in settings window holding only the file-name prefix field.
class PrefixWindow {
 public:
  // Creates a hidden popup with one child edit control whose id is kFieldFilePrefix. The naming
  // code reads the prefix through dialog-item calls on g_settingsWindow.
  explicit PrefixWindow(const std::string& prefix) {
    window_ = CreateWindowExA(0, "STATIC", "settings", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
    CreateWindowExA(0, "EDIT", prefix.c_str(), WS_CHILD | ES_AUTOHSCROLL, 0, 0, 10, 10, window_,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFieldFilePrefix)),
                    GetModuleHandleA(nullptr), nullptr);
    // A limit of 0 asks for the edit control's largest limit before the text is set again, so a
    // long prefix is held in full.
    SendDlgItemMessageA(window_, kFieldFilePrefix, EM_SETLIMITTEXT, 0, 0);
    SetDlgItemTextA(window_, kFieldFilePrefix, prefix.c_str());
    g_settingsWindow = window_;
  }
  ~PrefixWindow() {
    // Cleared before the window is destroyed, so no later naming reads a destroyed window.
    g_settingsWindow = nullptr;
    DestroyWindow(window_);
  }

 private:
  HWND window_;
};

TEST_F(FileNamingShell, PrefixFromTheSettingsWindow) {
  // In these rows, ':' and '"' are expected to become '_'. An existing Holiday[4].mpg makes the
  // next number [5]. A dotted prefix keeps its dot and gets .avi appended. The last prefix is
  // expected to give the default name.
  struct Case { const char* prefix; int protocol; const char* existing; const char* expected; } cases[] = {
      {"Talk: part 1", 0, nullptr, "Talk_ part 1.mpg"},
      {"Holiday[4]", 2, "Holiday[4].mpg", "Holiday[5].mpg"},
      {"Demo.AVI", 3, nullptr, "Demo.AVI.avi"},
      {"Take \"one\"", 1, nullptr, "Take _one_.wmv"},
      {"My Tavlo.clip", 1, nullptr, "Tavlo.wmv"},
  };
  for (const auto& c : cases) {
    // Each case has its own folder, so files left by earlier cases cannot change the numbering.
    TempFolder own;
    std::strcpy(g_settings.recordingFolder, own.path().c_str());
    if (c.existing) {
      ASSERT_TRUE(WriteTextFile(own.File(c.existing), "x"));
    }
    PrefixWindow settingsWindow(c.prefix);
    g_settings.protocol = c.protocol;
    NameCurrentFile();
    EXPECT_STREQ(g_currentFile.name, c.expected) << c.prefix;
    EXPECT_EQ(std::string(g_currentFile.ansi), own.File(c.expected));
  }
}

TEST_F(FileNamingShell, LongPrefixIsCutToFit) {
  PrefixWindow settingsWindow(std::string(300, 'p'));
  g_settings.protocol = 1;
  NameCurrentFile();
  const std::string path = g_currentFile.ansi;
  // The 300-character prefix is cut so that the whole ANSI path is 255 characters, still starting
  // with the folder and a p and ending in p.wmv; the wide copy has the same length.
  EXPECT_EQ(path.size(), 255u);
  EXPECT_EQ(path.substr(0, folder.path().size() + 2), folder.path() + "\\p");
  EXPECT_EQ(path.substr(path.size() - 5), "p.wmv");
  EXPECT_EQ(std::wstring(g_currentFile.wide).size(), 255u);
}

}  // namespace
