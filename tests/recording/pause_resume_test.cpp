// Pausing and resuming with the real graphs and files: Windows Media segments joined by clipweld
// (the stand-in, or a failing one of our own), MPEG segments appended by the sink, and the ways a
// paused recording ends.
#include "ui/win.h"
#include <shellapi.h>

#include "protocol/names.h"
#include "recorder/engine/clipweld_command.h"
#include "recorder/engine/hot_key_toggle.h"
#include "recorder/engine/pause_join.h"
#include "recorder/engine/recording_control.h"
#include "recorder/engine/recording_files.h"
#include "recorder/engine/recording_info_box.h"
#include "recorder/engine/recording_state.h"
#include "recorder/engine/recording_texts.h"
#include "recorder/settings/settings_dialog.h"
#include "recorder/settings/settings_file.h"
#include "recorder/settings/settings_window_fields.h"
#include "tests/recording/recording_fixture.h"
#include "ui/program_folder.h"
#include "ui/pump_wait.h"

namespace {

using ::testing::PrintToString;
constexpr unsigned kSegmentMs = 1000;

class PauseTest : public RecordingTest {
 protected:
  bool ClipweldMissing() {
    if (GetFileAttributesA((program + "\\clipweld.exe").c_str()) != INVALID_FILE_ATTRIBUTES)
      return false;
    reason = "clipweld.exe is not installed in the program folder";
    return true;
  }
  void Start() {
    RecordButtonPressed();
    ASSERT_TRUE(g_recording.active()) << PrintToString(messages.Texts());
  }
  void Pause() {
    PlayPauseButtonPressed();
    EXPECT_FALSE(g_recording.active());
    EXPECT_TRUE(g_recording.paused());
    EXPECT_TRUE(g_recording.wasPaused);
    EXPECT_EQ(g_recording.life.phase(), RecordingPhase::kPaused);
    EXPECT_EQ(Status(), "Recording Paused");
    EXPECT_TRUE(Shows(PanelImage::kPlayPause, SkinImage::kRestart));
  }
  void Resume() {
    const std::string name = g_currentFile.name;
    PlayPauseButtonPressed();
    ASSERT_TRUE(g_recording.active()) << PrintToString(messages.Texts());
    EXPECT_FALSE(g_recording.paused());
    EXPECT_EQ(std::string(g_currentFile.name), name);  // a resume keeps the file
    EXPECT_TRUE(Shows(PanelImage::kPlayPause, SkinImage::kPause));
  }
  // A recording ended while paused: the segments written before the pause are the whole file.
  void ExpectOnlyThePausedSegments(uint64_t paused, double seconds) {
    EXPECT_FALSE(g_recording.active());
    EXPECT_FALSE(g_recording.paused());
    EXPECT_TRUE(messages.shown.empty()) << PrintToString(messages.Texts());
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"Tavlo.wmv"});
    EXPECT_EQ(SizeOf("Tavlo.wmv"), paused);
    EXPECT_EQ(Status(), RecordingStoppedText(paused));
    ExpectFrames("Tavlo.wmv", seconds);
  }
};

TEST_F(PauseTest, WindowsMediaSegmentsAreJoinedIntoTheCurrentFile) {
  if (GraphStandInsMissing(kProtocolWindowsMedia9)) GTEST_SKIP() << reason;
  if (ClipweldMissing()) GTEST_SKIP() << reason;
  MakeScreenBusy();  // the joined file must pass a megabyte
  Start();
  double seconds = RecordFor(kSegmentMs);

  // First pause: the segment is set aside as the joined file.
  Pause();
  EXPECT_FALSE(Exists("Tavlo.wmv"));
  ASSERT_TRUE(Exists("Kel_Paused.wmv"));
  const uint64_t first = SizeOf("Kel_Paused.wmv");
  EXPECT_EQ(g_recording.earlierSegmentBytes, first);

  Resume();
  seconds += RecordFor(kSegmentMs);
  // The tick counts the earlier segments with the running one.
  Tick();
  const std::string info = InfoText();
  const size_t at = info.find(" File Size: ");
  ASSERT_NE(at, std::string::npos) << info;
  EXPECT_GT(std::stod(info.substr(at + 12)), double(first) / 1048576.0) << info;

  // Second pause: clipweld joins the segment to the joined file; the inputs are gone.
  Pause();
  EXPECT_TRUE(messages.shown.empty()) << PrintToString(messages.Texts());
  EXPECT_FALSE(Exists("Tavlo.wmv"));
  EXPECT_FALSE(Exists("Kel_Merged.wmv"));
  const uint64_t joined = SizeOf("Kel_Paused.wmv");
  EXPECT_GT(joined, first);
  EXPECT_EQ(g_recording.earlierSegmentBytes, joined);

  // The earlier segments count toward the size limit: the first tick of the next segment stops.
  ASSERT_GE(joined, 1048576u);
  g_settings.maxFileSize = 1;
  Resume();
  const DWORD resumed = GetTickCount();
  while (g_recording.active() && GetTickCount() - resumed < 5000) PumpWait(100);
  seconds += 1.0;  // the segment ran until the panel timer's first tick
  ASSERT_FALSE(g_recording.active());
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Recording Stopped. File size exceeded"});
  // The stop joined the last segment: one file holds every segment.
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"Tavlo.wmv"});
  EXPECT_GT(SizeOf("Tavlo.wmv"), joined);
  EXPECT_EQ(Status(), RecordingStoppedText(SizeOf("Tavlo.wmv")));
  EXPECT_FALSE(g_recording.wasPaused);
  EXPECT_FALSE(g_recording.paused());
  EXPECT_EQ(g_recording.earlierSegmentBytes, 0u);
  EXPECT_TRUE(Shows(PanelImage::kPlayPause, SkinImage::kPlay1));
  ExpectFrames("Tavlo.wmv", seconds);
}

TEST_F(PauseTest, RecordWhilePausedKeepsExactlyTheSegmentsBeforeThePause) {
  if (GraphStandInsMissing(kProtocolWindowsMedia9)) GTEST_SKIP() << reason;
  Start();
  const double seconds = RecordFor(kSegmentMs);
  Pause();
  const uint64_t paused = SizeOf("Kel_Paused.wmv");
  ASSERT_GT(paused, 0u);
  RecordButtonPressed();
  ExpectOnlyThePausedSegments(paused, seconds);
  EXPECT_TRUE(Shows(PanelImage::kRecord, SkinImage::kRecord));
}

TEST_F(PauseTest, StopWhilePausedEndsWithThePausedSegments) {
  if (GraphStandInsMissing(kProtocolWindowsMedia9)) GTEST_SKIP() << reason;
  Start();
  const double seconds = RecordFor(kSegmentMs);
  Pause();
  const uint64_t paused = SizeOf("Kel_Paused.wmv");
  StopAreaPressed();
  // The short segment the stop resumed is not kept; the paused ones are the recording.
  ExpectOnlyThePausedSegments(paused, seconds);
}

// A Stop pressed while the pause is still joining is not lost: once the recording is paused it
// ends as Record ends a paused recording, with every segment recorded before the pause.
TEST_F(PauseTest, AStopDuringThePauseEndsThePausedRecordingRightAfterIt) {
  if (GraphStandInsMissing(kProtocolWindowsMedia9)) GTEST_SKIP() << reason;
  Start();
  const double seconds = RecordFor(kSegmentMs);
  PostMessageA(panel->hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(70, 150));  // Stop area
  PostMessageA(panel->hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(70, 150));
  PlayPauseButtonPressed();
  EXPECT_EQ(g_recording.life.phase(), RecordingPhase::kIdle);
  EXPECT_EQ(g_recording.life.pendingStop(), StopAsker::kNone);
  EXPECT_FALSE(g_recording.wasPaused);
  EXPECT_TRUE(messages.shown.empty()) << PrintToString(messages.Texts());
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"Tavlo.wmv"});
  EXPECT_EQ(Status(), RecordingStoppedText(SizeOf("Tavlo.wmv")));
  EXPECT_TRUE(Shows(PanelImage::kRecord, SkinImage::kRecord));
  ExpectFrames("Tavlo.wmv", seconds);
}

TEST_F(PauseTest, Mpeg4AviSegmentsAreJoinedIntoTheCurrentFile) {
  g_settings.protocol = kProtocolWindowsMediaMpeg4;
  if (GraphStandInsMissing(kProtocolWindowsMediaMpeg4)) GTEST_SKIP() << reason;
  if (ClipweldMissing()) GTEST_SKIP() << reason;
  Start();
  EXPECT_STREQ(g_currentFile.name, "Tavlo.avi");
  double seconds = RecordFor(kSegmentMs);
  Pause();
  const uint64_t first = SizeOf("Kel_Paused.wmv");
  ASSERT_GT(first, 0u);
  Resume();
  seconds += RecordFor(kSegmentMs);
  Pause();
  EXPECT_TRUE(messages.shown.empty()) << PrintToString(messages.Texts());
  EXPECT_GT(SizeOf("Kel_Paused.wmv"), first);
  Resume();
  seconds += RecordFor(kSegmentMs);
  StopAreaPressed();
  EXPECT_FALSE(g_recording.active());
  EXPECT_TRUE(messages.shown.empty()) << PrintToString(messages.Texts());
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"Tavlo.avi"});
  // Each segment's Layer II sound stays with its pictures across the joins.
  ExpectFrames("Tavlo.avi", seconds, /*audio=*/true, /*inSync=*/true);
}

TEST_F(PauseTest, MpegSegmentsFollowEachOtherInTheCurrentFile) {
  g_settings.protocol = kProtocolMpeg2;
  if (GraphStandInsMissing(kProtocolMpeg2)) GTEST_SKIP() << reason;
  Start();
  EXPECT_STREQ(g_currentFile.name, "Tavlo.mpg");
  double seconds = RecordFor(kSegmentMs);
  Pause();
  const uint64_t first = SizeOf("Tavlo.mpg");
  ASSERT_GT(first, 0u);
  EXPECT_EQ(g_recording.earlierSegmentBytes, first);
  EXPECT_FALSE(Exists("Kel_Paused.wmv"));
  Resume();
  seconds += RecordFor(kSegmentMs);
  Tick();
  EXPECT_NE(InfoText().find(" MPEG-2, 2000, 128, 15\r\n"), std::string::npos) << InfoText();
  StopAreaPressed();
  EXPECT_FALSE(g_recording.active());
  EXPECT_TRUE(messages.shown.empty()) << PrintToString(messages.Texts());
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"Tavlo.mpg"});
  EXPECT_GT(SizeOf("Tavlo.mpg"), first);
  ExpectFrames("Tavlo.mpg", seconds);
}

// ---- a clipweld that fails ---------------------------------------------------------------------

std::wstring Wide(const std::string& s) {
  const int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, nullptr, 0);
  std::wstring w(size_t(n > 0 ? n - 1 : 0), L'\0');
  if (n > 1) MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, &w[0], n);
  return w;
}

struct FailingClipweld {
  const char* mode;  // what our fake does
};

class FailingClipweldTest : public PauseTest,
                            public ::testing::WithParamInterface<FailingClipweld> {};

TEST_P(FailingClipweldTest, LosesNothing) {
  const FailingClipweld& c = GetParam();
  if (GraphStandInsMissing(kProtocolWindowsMedia9)) GTEST_SKIP() << reason;
  TempFolder fakeProgram;
  const std::string log = fakeProgram.File("command line.txt");
  ASSERT_TRUE(CopyFileA(TAVLO_FAKE_CLIPWELD, fakeProgram.File("clipweld.exe").c_str(), FALSE));
  SetEnvironmentVariableA("TAVLO_FAKE_CLIPWELD_MODE", c.mode);
  SetEnvironmentVariableA("TAVLO_FAKE_CLIPWELD_LOG", log.c_str());
  SetProgramFolder(fakeProgram.path().c_str());

  Start();
  const double first = RecordFor(kSegmentMs);
  Pause();
  Resume();
  const double second = RecordFor(kSegmentMs);
  PlayPauseButtonPressed();  // the join fails

  SetEnvironmentVariableA("TAVLO_FAKE_CLIPWELD_MODE", nullptr);
  SetEnvironmentVariableA("TAVLO_FAKE_CLIPWELD_LOG", nullptr);
  EXPECT_FALSE(g_recording.active());
  EXPECT_FALSE(g_recording.paused());
  EXPECT_EQ(g_recording.life.phase(), RecordingPhase::kIdle);
  EXPECT_FALSE(g_recording.wasPaused);

  // Both parts are kept under names the user was given.
  const std::string earlier = "Tavlo (earlier parts).wmv";
  std::vector<std::string> expected;
  expected.push_back("The paused recording could not be joined into one file. Nothing is lost: the "
                     "part recorded before the last pause is in " + File(earlier) +
                     " and the part after it in " + File("Tavlo.wmv") + ".");
  expected.push_back("File cannot be paused.");
  EXPECT_EQ(messages.Texts(), expected);
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{earlier, "Tavlo.wmv"}));
  EXPECT_TRUE(Shows(PanelImage::kRecord, SkinImage::kRecord));
  EXPECT_TRUE(Shows(PanelImage::kPlayPause, SkinImage::kPlay1));
  EXPECT_EQ(Status(), RecordingStoppedText(SizeOf("Tavlo.wmv")));
  ExpectFrames(earlier, first);
  ExpectFrames("Tavlo.wmv", second);

  // What clipweld was given, read back as a Windows program reads its command line.
  std::string bytes;
  ASSERT_TRUE(ReadTextFile(log, bytes));
  std::wstring line(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW((L"clipweld.exe" + line).c_str(), &argc);
  ASSERT_NE(argv, nullptr);
  std::vector<std::wstring> args(argv + 1, argv + argc);
  LocalFree(argv);
  const std::vector<std::wstring> want = {
      L"-o", Wide(File("Kel_Merged.wmv")), L"-i1", Wide(File("Kel_Paused.wmv")), L"-i2",
      Wide(File("Tavlo.wmv")), L"-a", L"1", L"-pos", L"0", L"-w", L"Vendral"};
  EXPECT_EQ(args, want);

  SetProgramFolder(program.c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Join, FailingClipweldTest,
    ::testing::Values(FailingClipweld{"fail"},    // exit code 1, half an output left behind
                      FailingClipweld{"first"}),  // exit code 0, the second input left out
    [](const ::testing::TestParamInfo<FailingClipweld>& info) {
      return std::string(info.param.mode);
    });

// What keeps clipweld from running is told, and nothing is started.
TEST_F(PauseTest, ClipweldThatCannotRunSaysWhy) {
  TempFolder emptyProgram;
  ASSERT_TRUE(WriteTextFile(File("one.wmv"), "1"));
  ASSERT_TRUE(WriteTextFile(File("two.wmv"), "2"));
  struct Case {
    std::string i1, i2, programFolder, message;
  } const cases[] = {
      {File("none.wmv"), File("two.wmv"), program, "Cannot open file 1"},
      {File("one.wmv"), File("none.wmv"), program, "Cannot open file 2"},
      {File("one.wmv"), File("two.wmv"), emptyProgram.path(), "Cannot find or open clipweld.exe"},
  };
  for (const Case& c : cases) {
    messages.shown.clear();
    SetProgramFolder(c.programFolder.c_str());
    ClipweldResult result;
    EXPECT_EQ(RunClipweld(c.i1, c.i2, File("out.wmv"), 0, result), 0) << c.message;
    EXPECT_FALSE(result.finished);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{c.message});
  }
  SetProgramFolder(program.c_str());
  EXPECT_FALSE(Exists("out.wmv"));
}

// While paused the recording keeps its settings: Settings on the panel and the settings window
// are refused as while recording, and the resumed segment is joined with the same format,
// folder and rates, however the settings window's fields were changed meanwhile.
TEST_F(PauseTest, SettingsStayThoseOfThePausedRecording) {
  if (GraphStandInsMissing(kProtocolWindowsMedia9)) GTEST_SKIP() << reason;
  if (ClipweldMissing()) GTEST_SKIP() << reason;
  Start();
  double seconds = RecordFor(kSegmentMs);
  Pause();

  PostMessageA(panel->hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(260, 50));
  PostMessageA(panel->hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(260, 50));
  PumpWait(300);
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Cannot access this function at this time"});
  EXPECT_TRUE(Shows(PanelImage::kSettings, SkinImage::kSettings));
  EXPECT_TRUE(SettingsLockedByRecording());  // the settings window's OK and instant boxes
  messages.shown.clear();

  settingsWindow->Set(kFieldVideoBitrate, "500");
  settingsWindow->Set(kFieldFrameRate, "25");
  Resume();
  EXPECT_EQ(g_settings.frameRate, kFrameRate);
  seconds += RecordFor(kSegmentMs);
  StopAreaPressed();
  EXPECT_FALSE(g_recording.active());
  EXPECT_TRUE(messages.shown.empty()) << PrintToString(messages.Texts());
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"Tavlo.wmv"});
  ExpectFrames("Tavlo.wmv", seconds);
  EXPECT_FALSE(SettingsLockedByRecording());
  EXPECT_TRUE(messages.shown.empty());
}

// The hot key ends a paused recording as Record does: it is never resumed quietly.
TEST_F(PauseTest, HotKeyWhilePausedEndsWithThePausedSegments) {
  if (GraphStandInsMissing(kProtocolWindowsMedia9)) GTEST_SKIP() << reason;
  g_settings.hide = 1;
  Start();
  const double seconds = RecordFor(kSegmentMs);
  Pause();
  const uint64_t paused = SizeOf("Kel_Paused.wmv");
  ASSERT_GT(paused, 0u);
  EXPECT_EQ(HotKeyToggle(0), 1);
  ExpectOnlyThePausedSegments(paused, seconds);
  EXPECT_FALSE(g_recording.quiet);
  EXPECT_TRUE(IsWindowVisible(panel->hwnd()));
  g_hotKeyStartFlag = 0;
}

// ---- many cycles (bench/pause_cycles.sh) -------------------------------------------------------

// TAVLO_PAUSE_CYCLES=N pauses and resumes a recording N times in one format; without it (as in
// ./test) the case is skipped. The file is listed for ffprobe with the seconds recorded.
class PauseCyclesTest : public PauseTest, public ::testing::WithParamInterface<int> {
 protected:
  // Skipped before the panel and the graph set are made: no time spent on them.
  void SetUp() override {
    if (!getenv("TAVLO_PAUSE_CYCLES")) GTEST_SKIP() << "a benchmark: bench/pause_cycles.sh runs it";
    PauseTest::SetUp();
  }
};

TEST_P(PauseCyclesTest, EverySegmentIsKept) {
  const int cycles = atoi(getenv("TAVLO_PAUSE_CYCLES"));
  g_settings.protocol = GetParam();
  if (GraphStandInsMissing(GetParam())) GTEST_SKIP() << reason;
  if (IsWindowsMediaProtocol(GetParam()) && ClipweldMissing()) GTEST_SKIP() << reason;
  Start();
  const std::string name = g_currentFile.name;
  double seconds = RecordFor(kSegmentMs);
  for (int i = 0; i < cycles; ++i) {
    Pause();
    Resume();
    seconds += RecordFor(kSegmentMs);
  }
  StopAreaPressed();
  EXPECT_FALSE(g_recording.active());
  EXPECT_TRUE(messages.shown.empty()) << PrintToString(messages.Texts());
  EXPECT_EQ(FolderNames(), std::vector<std::string>{name});
  ExpectFrames(name, seconds, /*audio=*/true);
  const std::string out = RecordingsOut();
  if (!out.empty()) {
    char line[400];
    snprintf(line, sizeof line, "format=%d cycles=%d seconds=%.3f file=%s\n", GetParam(), cycles, seconds,
             File(name).substr(out.size() + 1).c_str());
    std::string spans;
    ReadTextFile(out + "\\spans.txt", spans);
    ASSERT_TRUE(WriteTextFile(out + "\\spans.txt", spans + line));
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, PauseCyclesTest,
                         ::testing::Values(kProtocolWindowsMedia9, kProtocolWindowsMediaMpeg4,
                                           kProtocolMpeg2, kProtocolMpeg1));

}  // namespace
