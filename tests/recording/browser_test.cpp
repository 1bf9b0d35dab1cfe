// The saved recordings browser on a real folder: listing and sorting, the one-browser rule,
// rename (and its refusals), deleting several files after one question, opening the folder,
// playing a file from the list, a recording that ends while it is open, the files a paused
// recording still needs, and no listing without a recordings folder.
#include "ui/win.h"
#include <commctrl.h>

#include <string>

#include "recorder/engine/graph_set.h"
#include "recorder/engine/recording_control.h"
#include "recorder/engine/recording_state.h"
#include "recorder/library/browser_rules.h"
#include "recorder/library/play1_dlg.h"
#include "recorder/library/view_dlg.h"
#include "recorder/resources/resource_ids.h"
#include "recorder/settings/settings_file.h"
#include "recorder/settings/settings_text.h"
#include "tests/recording/recording_fixture.h"
#include "ui/controls.h"
#include "ui/pump_wait.h"

namespace {

using ::testing::PrintToString;

using Strings = std::vector<std::string>;

std::string g_newName;  // what the "Change Item" dialog is answered with

void CALLBACK AnswerChangeItem(HWND, UINT, UINT_PTR, DWORD) {
  HWND change = FindWindowA(nullptr, "Change Item");
  if (!change || !IsWindowVisible(change)) return;
  SetDlgItemTextA(change, IDC_CHANGE_TEXT, g_newName.c_str());
  PostMessageA(change, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}
constexpr int64_t kDay = 24LL * 3600 * 10000000;

class BrowserTest : public RecordingTest {
 protected:
  void SetUp() override {
    RecordingTest::SetUp();
    g_settings.player = 0;
  }
  void TearDown() override {
    if (HWND w = BrowserWindow()) DestroyWindow(w);
    ClosePlayer();
    RecordingTest::TearDown();
  }

  // A file of `size` bytes written `daysAgo` days ago.
  void MakeFile(const std::string& name, uint32_t size, int daysAgo) {
    HANDLE f = CreateFileA(File(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE) << name;
    SetFilePointer(f, LONG(size), nullptr, FILE_BEGIN);
    SetEndOfFile(f);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const int64_t t = ((int64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime) - daysAgo * kDay;
    const FILETIME when = {DWORD(t), DWORD(uint64_t(t) >> 32)};
    SetFileTime(f, nullptr, nullptr, &when);
    CloseHandle(f);
  }
  void MakeFolderContents() {
    MakeFile("old.wmv", 100, 3);
    MakeFile("clip.final.wmv", 1048576, 1);
    MakeFile("new.mpg", 300, 0);
    MakeFile("noext", 200, 2);
    CreateDirectoryA(File("sub").c_str(), nullptr);  // not listed
  }

  HWND list() const { return GetDlgItem(BrowserWindow(), IDC_BROWSER_LIST); }
  std::string Cell(int row, int column) const {
    char text[300] = {};
    ListView_GetItemText(list(), row, column, text, sizeof text);
    return text;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int i = 0; i < ListView_GetItemCount(list()); ++i) names.push_back(Cell(i, 0));
    return names;
  }
  int RowOf(const std::string& name) const {
    for (int i = 0; i < ListView_GetItemCount(list()); ++i)
      if (Cell(i, 0) == name) return i;
    return -1;
  }
  void Select(std::initializer_list<const char*> names) {
    ListView_SetItemState(list(), -1, 0, LVIS_SELECTED);
    for (const char* n : names) ListView_SetItemState(list(), RowOf(n), LVIS_SELECTED, LVIS_SELECTED);
  }
  void Command(int id) { SendMessageA(BrowserWindow(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }
  // A click on a column heading, as the header control reports it.
  void ClickHeading(int column) {
    HWND header = ListView_GetHeader(list());
    RECT r;
    Header_GetItemRect(header, column, &r);
    const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(header, WM_LBUTTONUP, 0, at);
  }
  // Answers the modal "Change Item" dialog with `text` (OK) once it shows.
  void RenameTo(const char* name, const std::string& text) {
    Select({name});
    g_newName = text;
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, &AnswerChangeItem);
    Command(ID_BROWSER_RENAME);
    KillTimer(nullptr, timer);
  }
  void PressView() {
    PostMessageA(panel->hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(170, 130));
    PostMessageA(panel->hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(170, 130));
    PumpWait(400);
  }
};

TEST_F(BrowserTest, ListsSortsAndStaysOne) {
  MakeFolderContents();
  PressView();
  ASSERT_TRUE(BrowserWindow());
  EXPECT_EQ(WindowText(BrowserWindow()), "Saved recordings");
  EXPECT_EQ(WindowText(GetDlgItem(BrowserWindow(), IDC_BROWSER_FOLDER)),
            "Saved recordings folder (" + folder + ")");
  // Newest first; files only.
  EXPECT_EQ(Names(), (Strings{"new.mpg", "clip.final.wmv", "noext", "old.wmv"}));
  const int clip = RowOf("clip.final.wmv");
  EXPECT_EQ(Cell(clip, 1), "wmv");
  EXPECT_EQ(Cell(clip, 2), "1.000");
  EXPECT_EQ(Cell(RowOf("noext"), 1), "");
  EXPECT_EQ(Cell(RowOf("new.mpg"), 2), "0.000");

  ClickHeading(2);
  EXPECT_EQ(Names(), (Strings{"old.wmv", "noext", "new.mpg", "clip.final.wmv"}));
  ClickHeading(0);
  EXPECT_EQ(Names(), (Strings{"clip.final.wmv", "new.mpg", "noext", "old.wmv"}));
  ClickHeading(0);  // the same heading again: the same order
  EXPECT_EQ(Names(), (Strings{"clip.final.wmv", "new.mpg", "noext", "old.wmv"}));
  ClickHeading(1);
  EXPECT_EQ(Names().front(), "noext");
  ClickHeading(3);
  EXPECT_EQ(Names(), (Strings{"new.mpg", "clip.final.wmv", "noext", "old.wmv"}));

  // Asked again, the open browser takes the focus: still one.
  HWND first = BrowserWindow();
  PressView();
  EXPECT_EQ(BrowserWindow(), first);
  EXPECT_EQ(FindWindowExA(nullptr, first, nullptr, "Saved recordings"), nullptr);
  EXPECT_TRUE(messages.shown.empty()) << PrintToString(messages.Texts());

  // Esc (Cancel) closes it.
  SendMessageA(first, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_FALSE(BrowserWindow());
}

TEST_F(BrowserTest, RenamesAndRefusesTakenOrInvalidNames) {
  MakeFolderContents();
  OpenBrowser();
  ASSERT_TRUE(BrowserWindow());

  Command(ID_BROWSER_RENAME);  // nothing selected
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"No items selected"});
  messages.shown.clear();

  RenameTo("old.wmv", "renamed.wmv");
  EXPECT_TRUE(messages.shown.empty()) << PrintToString(messages.Texts());
  EXPECT_TRUE(Exists("renamed.wmv"));
  EXPECT_FALSE(Exists("old.wmv"));
  EXPECT_GE(RowOf("renamed.wmv"), 0);

  for (const char* refused : {"new.mpg", "bad?name.wmv", "..\\outside.wmv", ""}) {
    messages.shown.clear();
    RenameTo("renamed.wmv", refused);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Could not rename file"}) << refused;
    EXPECT_TRUE(Exists("renamed.wmv")) << refused;
    EXPECT_EQ(SizeOf("new.mpg"), 300u) << refused;  // never overwritten
    EXPECT_GE(RowOf("renamed.wmv"), 0) << refused;
  }
}

TEST_F(BrowserTest, DeletesSelectedFilesAfterOneQuestion) {
  MakeFolderContents();
  OpenBrowser();
  ASSERT_TRUE(BrowserWindow());

  Select({"old.wmv", "noext", "new.mpg"});
  messages.answers = {IDNO};
  Command(ID_BROWSER_DELETE);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Permanently delete 3 file(s) ?"});
  EXPECT_TRUE(Exists("old.wmv"));

  messages.shown.clear();
  Select({"old.wmv", "noext", "new.mpg"});
  Command(ID_BROWSER_DELETE);  // the recorder answers Yes
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Permanently delete 3 file(s) ?"});
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"clip.final.wmv"});
  EXPECT_EQ(Names(), (Strings{"clip.final.wmv"}));

  // A file that cannot be deleted (held open without sharing) stays, and the user is told.
  HANDLE held = CreateFileA(File("clip.final.wmv").c_str(), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  messages.shown.clear();
  Select({"clip.final.wmv"});
  Command(ID_BROWSER_DELETE);
  CloseHandle(held);
  ASSERT_EQ(messages.shown.size(), 2u) << PrintToString(messages.Texts());
  EXPECT_EQ(messages.shown[1].text, "Could not delete 1 file(s):\r\nclip.final.wmv");
  EXPECT_TRUE(Exists("clip.final.wmv"));
  EXPECT_EQ(Names(), (Strings{"clip.final.wmv"}));
}

TEST_F(BrowserTest, OpensTheFolder) {
  MakeFolderContents();
  OpenBrowser();
  ASSERT_TRUE(BrowserWindow());
  // Wine's file browser shows the folder in a window of its own.
  const std::string leaf = folder.substr(folder.rfind('\\') + 1);
  auto folderWindow = [&] {
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
      if (IsWindowVisible(w) && WindowText(w).find(leaf) != std::string::npos &&
          w != BrowserWindow())
        return w;
    return HWND(nullptr);
  };
  Command(ID_BROWSER_OPEN_FOLDER);
  HWND shown = nullptr;
  for (int i = 0; i < 100 && !(shown = folderWindow()); ++i) PumpWait(100);
  EXPECT_TRUE(shown) << "no window shows " << leaf;
  DWORD pid = 0;
  if (shown) GetWindowThreadProcessId(shown, &pid);
  if (pid && pid != GetCurrentProcessId()) {
    HANDLE p = OpenProcess(PROCESS_TERMINATE, FALSE, pid);
    if (p) TerminateProcess(p, 0), CloseHandle(p);
  }
}

TEST_F(BrowserTest, PlaysTheChosenFileUnlessARecordingRuns) {
  MakeFolderContents();
  SetCurrentFile(File("earlier.wmv").c_str());
  OpenBrowser();
  ASSERT_TRUE(BrowserWindow());

  // While a recording runs, its current file is not replaced and nothing is played.
  ASSERT_TRUE(g_graphSet.Take(GraphUser::kRecording));
  Select({"clip.final.wmv"});
  Command(ID_BROWSER_PLAY);
  g_graphSet.LetGo(GraphUser::kRecording);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Cannot access this function at this time"});
  EXPECT_EQ(std::string(g_currentFile.ansi), File("earlier.wmv"));
  ASSERT_TRUE(BrowserWindow());

  // Otherwise the file becomes the current file, the browser closes and the player is asked
  // for (these files hold no media: the player says it cannot render them).
  messages.shown.clear();
  Command(ID_BROWSER_PLAY);
  EXPECT_FALSE(BrowserWindow());
  EXPECT_EQ(std::string(g_currentFile.ansi), File("clip.final.wmv"));
  EXPECT_EQ(Status(), "Play: clip.final.wmv");
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Cannot render file"});
  EXPECT_FALSE(PlayerWindow());
  EXPECT_FALSE(g_graphSet.HeldBy(GraphUser::kPlayer));
}

// A recording that ends while the browser is open shows in it at once, in the order the user
// chose, with the user's selection kept.
TEST_F(BrowserTest, ShowsARecordingThatEndsWhileOpen) {
  if (GraphStandInsMissing(kProtocolWindowsMedia9)) GTEST_SKIP() << reason;
  MakeFolderContents();
  OpenBrowser();
  ASSERT_TRUE(BrowserWindow());
  ClickHeading(2);  // by size
  Select({"noext"});

  RecordButtonPressed();
  ASSERT_TRUE(g_recording.active()) << PrintToString(messages.Texts());
  RecordFor(1000);
  EXPECT_EQ(RowOf("Tavlo.wmv"), -1);  // nothing new while it records
  RecordButtonPressed();
  ASSERT_FALSE(g_recording.active());
  PumpUntil([&] { return BrowserWindow() && RowOf("Tavlo.wmv") >= 0; }, 5000);

  ASSERT_TRUE(BrowserWindow());
  const int row = RowOf("Tavlo.wmv");
  ASSERT_GE(row, 0) << PrintToString(Names());
  EXPECT_NE(Cell(row, 2), "0.000");
  EXPECT_EQ(Names().size(), 5u);
  for (int i = 1; i < int(Names().size()); ++i)
    EXPECT_LE(std::stod(Cell(i - 1, 2)), std::stod(Cell(i, 2))) << "row " << i;
  EXPECT_EQ(ListView_GetSelectedCount(list()), 1u);
  EXPECT_EQ(ListView_GetNextItem(list(), -1, LVNI_SELECTED), RowOf("noext"));
  EXPECT_TRUE(messages.shown.empty()) << PrintToString(messages.Texts());
}

// A paused Windows Media recording keeps its earlier part in the joined file and writes its
// current file again on resuming: the browser neither deletes nor renames them, nor gives another
// file the current file's name, and the stop joins both spans into one file.
TEST_F(BrowserTest, KeepsTheFilesAPausedRecordingNeeds) {
  if (GraphStandInsMissing(kProtocolWindowsMedia9)) GTEST_SKIP() << reason;
  if (GetFileAttributesA((program + "\\clipweld.exe").c_str()) == INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "clipweld.exe is not installed in the program folder";
  MakeFile("other.wmv", 100, 1);
  RecordButtonPressed();
  ASSERT_TRUE(g_recording.active()) << PrintToString(messages.Texts());
  // The earlier span is the longer: a file without it has too few frames.
  double seconds = RecordFor(2000);
  PlayPauseButtonPressed();
  ASSERT_TRUE(g_recording.paused());
  ASSERT_TRUE(Exists("Kel_Paused.wmv"));
  ASSERT_FALSE(Exists("Tavlo.wmv"));
  const uint64_t earlier = SizeOf("Kel_Paused.wmv");

  OpenBrowser();
  ASSERT_TRUE(BrowserWindow());
  Select({"Kel_Paused.wmv"});
  Command(ID_BROWSER_DELETE);  // the recorder answers Yes
  EXPECT_EQ(messages.Texts(), (Strings{"Permanently delete 1 file(s) ?",
                                       DeleteRefusalText(1, {"Kel_Paused.wmv"})}));
  EXPECT_EQ(SizeOf("Kel_Paused.wmv"), earlier);

  messages.shown.clear();
  RenameTo("Kel_Paused.wmv", "mine.wmv");
  RenameTo("other.wmv", "tavlo.wmv");  // the file the resumed recording writes
  EXPECT_EQ(messages.Texts(),
            (Strings{RenameRefusalText(FileRefusal::kNeededByRecording, "Kel_Paused.wmv", ""),
                     RenameRefusalText(FileRefusal::kNameOfRecording, "", "tavlo.wmv")}));
  EXPECT_EQ(FolderNames(), (Strings{"Kel_Paused.wmv", "other.wmv"}));
  SendMessageA(BrowserWindow(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);

  messages.shown.clear();
  PlayPauseButtonPressed();
  ASSERT_TRUE(g_recording.active()) << PrintToString(messages.Texts());
  seconds += RecordFor(1000);
  RecordButtonPressed();
  EXPECT_FALSE(g_recording.active());
  EXPECT_TRUE(messages.shown.empty()) << PrintToString(messages.Texts());
  EXPECT_EQ(FolderNames(), (Strings{"Tavlo.wmv", "other.wmv"}));
  EXPECT_EQ(SizeOf("other.wmv"), 100u);
  EXPECT_GT(SizeOf("Tavlo.wmv"), earlier);
  ExpectFrames("Tavlo.wmv", seconds);
}

// Without a recordings folder of its own the browser lists nothing (a folder pattern without one
// would list the current drive's root) and says what is missing; Open Output Folder says the same.
TEST_F(BrowserTest, ListsNothingWithoutARecordingsFolder) {
  MakeFolderContents();
  char saved[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, saved);
  SetCurrentDirectoryA(folder.c_str());  // a relative folder would list these files
  const std::string missing = folder + "\\gone";
  struct Case {
    std::string setting;
    std::string message;
  };
  const Case cases[] = {
      {"", FolderProblemText(FolderProblem::kNotSet, "")},
      {".", FolderProblemText(FolderProblem::kNotFullPath, ".")},
      {"\\", FolderProblemText(FolderProblem::kNotFullPath, "\\")},
      {missing, "Cannot find directory " + missing},
  };
  for (const Case& c : cases) {
    CopyToField(g_settings.recordingFolder, sizeof g_settings.recordingFolder, c.setting);
    messages.shown.clear();
    OpenBrowser();
    ASSERT_TRUE(BrowserWindow()) << c.setting;
    EXPECT_EQ(ListView_GetItemCount(list()), 0) << c.setting;
    Command(ID_BROWSER_OPEN_FOLDER);
    EXPECT_EQ(messages.Texts(), (Strings{c.message, c.message})) << c.setting;
    SendMessageA(BrowserWindow(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  }
  SetCurrentDirectoryA(saved);
  EXPECT_EQ(FolderNames(), (Strings{"clip.final.wmv", "new.mpg", "noext", "old.wmv"}));
}

}  // namespace
