// The built-in player on what the recorder writes: each format, with and without audio, and
// each format paused and resumed, recorded from a two-coloured scene and played in the shared
// graph through Wine's DirectShow. The picture, the time text, pause, seek and closing are
// checked as a user sees them.
#include "ui/win.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "recorder/engine/graph_set.h"
#include "recorder/engine/hot_key_toggle.h"
#include "recorder/engine/pause_join.h"
#include "recorder/engine/recording_control.h"
#include "recorder/engine/recording_state.h"
#include "recorder/library/play1_dlg.h"
#include "recorder/library/player_texts.h"
#include "recorder/settings/settings_file.h"
#include "tests/recording/recording_fixture.h"
#include "tests/recording/unplayable_source.h"
#include "tests/support/tone_wav.h"
#include "ui/pump_wait.h"

namespace {

using ::testing::PrintToString;

constexpr unsigned kRecordMs = 3000;
// The capture region of the fixture (snapped to 328 x 240 by the recording).
constexpr RECT kScene = {96, 80, 96 + 328, 80 + 240};
constexpr COLORREF kLeftColour = RGB(230, 30, 30);
constexpr COLORREF kRightColour = RGB(30, 30, 230);

// Painted by hand: a static's own colours depend on the system's.
LRESULT CALLBACK ColourProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    HBRUSH brush = CreateSolidBrush(COLORREF(reinterpret_cast<INT_PTR>(GetPropA(h, "colour"))));
    RECT rc;
    GetClientRect(h, &rc);
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
    EndPaint(h, &ps);
    return 0;
  }
  if (msg == WM_ERASEBKGND) return 1;
  return DefWindowProcA(h, msg, wp, lp);
}

// A topmost plain window of one colour: the scene the recording captures.
HWND ColourWindow(const RECT& r, COLORREF colour) {
  HWND w = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  SetPropA(w, "colour", reinterpret_cast<HANDLE>(static_cast<INT_PTR>(colour)));
  SetWindowLongPtrA(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ColourProc));
  ShowWindow(w, SW_SHOWNOACTIVATE);
  UpdateWindow(w);
  return w;
}

struct Scene {
  HWND left, right;
  Scene(const Scene&) = delete;
  Scene() {
    const int mid = (kScene.left + kScene.right) / 2;
    left = ColourWindow({kScene.left, kScene.top, mid, kScene.bottom}, kLeftColour);
    right = ColourWindow({mid, kScene.top, kScene.right, kScene.bottom}, kRightColour);
  }
  ~Scene() {
    RemovePropA(left, "colour");
    RemovePropA(right, "colour");
    DestroyWindow(left);
    DestroyWindow(right);
  }
};

// The colour the screen shows at a point of a window's client area (of the screen without one).
COLORREF ScreenColourAt(HWND w, int x, int y) {
  POINT p = {x, y};
  if (w) ClientToScreen(w, &p);
  HDC screen = GetDC(nullptr);
  const COLORREF c = GetPixel(screen, p.x, p.y);
  ReleaseDC(nullptr, screen);
  return c;
}

bool Reddish(COLORREF c) { return GetRValue(c) > 120 && GetRValue(c) > GetBValue(c) + 60; }
bool Bluish(COLORREF c) { return GetBValue(c) > 120 && GetBValue(c) > GetRValue(c) + 60; }

// Both halves of the scene are on the screen.
bool SceneShown() {
  const int y = (kScene.top + kScene.bottom) / 2;
  return Reddish(ScreenColourAt(nullptr, kScene.left + 20, y)) &&
         Bluish(ScreenColourAt(nullptr, kScene.right - 20, y));
}

OAFilterState GraphState() {
  OAFilterState s = State_Stopped;
  if (g_graphSet.m_pMC) g_graphSet.m_pMC->GetState(500, &s);
  return s;
}

int64_t Position() {
  LONGLONG p = -1;
  if (g_graphSet.pMS) g_graphSet.pMS->GetCurrentPosition(&p);
  return p;
}

struct PlayCase {
  const char* label;
  int protocol;
  bool audioOnly, videoOnly, paused;
  const char* file;
};

class PlayerTest : public RecordingTest, public ::testing::WithParamInterface<PlayCase> {
 protected:
  void TearDown() override {
    ClosePlayer();
    RecordingTest::TearDown();
  }

  void Record(const PlayCase& c) {
    g_settings.protocol = c.protocol;
    g_settings.audioOnly = c.audioOnly;
    g_settings.videoOnly = c.videoOnly;
    g_settings.player = 0;
    Scene scene;
    ASSERT_TRUE(PumpUntil(SceneShown, 5000)) << "the scene is not on the screen";
    RecordButtonPressed();
    ASSERT_TRUE(g_recording.active()) << PrintToString(messages.Texts());
    if (c.paused) {
      RecordFor(kRecordMs / 2);
      PlayPauseButtonPressed();  // pause
      ASSERT_TRUE(g_recording.paused()) << PrintToString(messages.Texts());
      PlayPauseButtonPressed();  // resume
      ASSERT_TRUE(g_recording.active()) << PrintToString(messages.Texts());
      RecordFor(kRecordMs / 2);
    } else {
      RecordFor(kRecordMs);
    }
    RecordButtonPressed();
    ASSERT_FALSE(g_recording.active());
    ASSERT_EQ(std::string(g_currentFile.name), c.file);
    ASSERT_TRUE(messages.shown.empty()) << PrintToString(messages.Texts());
  }

  HWND player() const { return PlayerWindow(); }
  void ClientSize(int& w, int& h) const {
    RECT rc;
    GetClientRect(player(), &rc);
    w = rc.right;
    h = rc.bottom;
  }
  HBITMAP ButtonImage() const {
    return reinterpret_cast<HBITMAP>(
        SendDlgItemMessageA(player(), 122, STM_GETIMAGE, IMAGE_BITMAP, 0));
  }
  void Mouse(UINT msg, int x, int y) {
    SendMessageA(player(), msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, y));
  }
};

TEST_P(PlayerTest, PlaysWhatWasRecorded) {
  const PlayCase& c = GetParam();
  if (GraphStandInsMissing(c.protocol)) GTEST_SKIP() << reason;
  // The Windows Media formats join their segments with clipweld; MPEG goes on in one file.
  const bool joins = c.protocol == kProtocolWindowsMedia9 || c.protocol == kProtocolWindowsMediaMpeg4;
  if (c.paused && joins && GetFileAttributesA((program + "\\clipweld.exe").c_str()) ==
                      INVALID_FILE_ATTRIBUTES)
    GTEST_SKIP() << "clipweld.exe is not installed in the program folder";
  ASSERT_NO_FATAL_FAILURE(Record(c));

  // Idle with a current file and the built-in player chosen: the Play button opens the player.
  PlayPauseButtonPressed();
  ASSERT_TRUE(player()) << PrintToString(messages.Texts());
  ASSERT_TRUE(messages.shown.empty()) << PrintToString(messages.Texts());
  EXPECT_TRUE(g_graphSet.HeldBy(GraphUser::kPlayer));
  const PlayerView start = CurrentPlayerView();
  ASSERT_GT(start.durationUnits, 2 * kUnitsPerSecond) << "the file's length is not known";
  EXPECT_LT(start.durationUnits, 6 * kUnitsPerSecond);
  EXPECT_EQ(start.timeText, StartTimeText(start.durationUnits));

  // Its outer size is the video's native size x 1.2 plus the bar, at (10, 10); without video
  // 320 x 60.
  RECT outer;
  GetWindowRect(player(), &outer);
  EXPECT_EQ(outer.left, 10);
  EXPECT_EQ(outer.top, 10);
  const bool video = !c.audioOnly;
  EXPECT_EQ(outer.right - outer.left, video ? 393 : 320);
  EXPECT_EQ(outer.bottom - outer.top, video ? 288 + 60 : 60);

  // It plays: the time text advances, and the picture is the recorded scene.
  int w = 0, h = 0;
  ClientSize(w, h);
  const int videoHeight = h - 60;
  auto left = [&] { return ScreenColourAt(player(), w / 4, videoHeight / 2); };
  auto right = [&] { return ScreenColourAt(player(), 3 * w / 4, videoHeight / 2); };
  PumpUntil([&] {
    const PlayerView v = CurrentPlayerView();
    return v.ready && v.timeText != start.timeText && v.knobX > kSliderMargin &&
           (!video || (Reddish(left()) && Bluish(right())));
  }, 10000);
  EXPECT_EQ(GraphState(), State_Running);
  const PlayerView playing = CurrentPlayerView();
  EXPECT_TRUE(playing.ready);
  EXPECT_NE(playing.timeText, start.timeText);
  EXPECT_GT(playing.knobX, kSliderMargin);
  if (video) {
    EXPECT_TRUE(Reddish(left())) << std::hex << left();
    EXPECT_TRUE(Bluish(right())) << std::hex << right();
  }

  // The button pauses and resumes, showing the other picture while paused.
  const HBITMAP playingImage = ButtonImage();
  Mouse(WM_LBUTTONDOWN, 10, h - 10);
  Mouse(WM_LBUTTONUP, 10, h - 10);
  EXPECT_TRUE(CurrentPlayerView().paused);
  EXPECT_EQ(GraphState(), State_Paused);
  EXPECT_NE(ButtonImage(), playingImage);
  Mouse(WM_LBUTTONDOWN, 10, h - 10);
  Mouse(WM_LBUTTONUP, 10, h - 10);
  EXPECT_FALSE(CurrentPlayerView().paused);
  EXPECT_EQ(GraphState(), State_Running);
  EXPECT_EQ(ButtonImage(), playingImage);

  if (!video) {
    // A file without video has no slider: a press where it would be neither drags nor draws.
    Mouse(WM_LBUTTONDOWN, w / 4, h - 50);
    EXPECT_FALSE(CurrentPlayerView().dragging);
    Mouse(WM_LBUTTONUP, w / 4, h - 50);
    EXPECT_EQ(CurrentPlayerView().drawnKnobX, 0);
    EXPECT_EQ(GraphState(), State_Running);
    SendMessageA(player(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(player());
    EXPECT_EQ(g_graphSet.Holder(), GraphUser::kNobody);
    return;
  }

  // Dragging the knob to the track's middle seeks to half the file.
  const int middle = (w - 2 * kSliderMargin) / 2 - 4;
  Mouse(WM_LBUTTONDOWN, w / 4, h - 50);
  EXPECT_TRUE(CurrentPlayerView().dragging);
  Mouse(WM_MOUSEMOVE, middle, h - 50);
  const int64_t sought = Position();
  Mouse(WM_LBUTTONUP, middle, h - 50);
  EXPECT_FALSE(CurrentPlayerView().dragging);
  EXPECT_NEAR(double(sought), double(start.durationUnits) / 2, 0.02 * start.durationUnits)
      << "sought to " << sought << " of " << start.durationUnits;
  EXPECT_EQ(GraphState(), State_Running);

  // A click on the track seeks there as well.
  const int quarter = (w - 2 * kSliderMargin) / 4 - 4;
  Mouse(WM_LBUTTONDOWN, quarter, h - 50);
  Mouse(WM_LBUTTONUP, quarter, h - 50);
  EXPECT_NEAR(double(Position()), double(start.durationUnits) / 4, 0.3 * kUnitsPerSecond);

  // Closing hands the graph back.
  SendMessageA(player(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(player());
  EXPECT_EQ(g_graphSet.Holder(), GraphUser::kNobody);
  EXPECT_TRUE(messages.shown.empty()) << PrintToString(messages.Texts());
}

const PlayCase kCases[] = {
    {"WindowsMedia9", kProtocolWindowsMedia9, false, false, false, "Tavlo.wmv"},
    {"WindowsMedia9VideoOnly", kProtocolWindowsMedia9, false, true, false, "Tavlo.wmv"},
    {"WindowsMedia9AudioOnly", kProtocolWindowsMedia9, true, false, false, "Tavlo.wmv"},
    {"WindowsMedia9Paused", kProtocolWindowsMedia9, false, false, true, "Tavlo.wmv"},
    {"Mpeg2", kProtocolMpeg2, false, false, false, "Tavlo.mpg"},
    {"Mpeg2Paused", kProtocolMpeg2, false, false, true, "Tavlo.mpg"},
    {"Mpeg1", kProtocolMpeg1, false, false, false, "Tavlo.mpg"},
    {"Mpeg1Paused", kProtocolMpeg1, false, false, true, "Tavlo.mpg"},
    {"WindowsMediaMpeg4", kProtocolWindowsMediaMpeg4, false, false, false, "Tavlo.avi"},
    {"WindowsMediaMpeg4Paused", kProtocolWindowsMediaMpeg4, false, false, true, "Tavlo.avi"},
};
INSTANTIATE_TEST_SUITE_P(EveryFormat, PlayerTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

// While the player holds the graph no recording starts; once it is closed the next one does.
TEST_F(RecordingTest, PlayerHoldsTheGraphUntilClosed) {
  if (GraphStandInsMissing(kProtocolWindowsMedia9)) GTEST_SKIP() << reason;
  RecordButtonPressed();
  ASSERT_TRUE(g_recording.active()) << PrintToString(messages.Texts());
  RecordFor(1000);  // a file to play
  // The player is refused while the recording owns the graph.
  OpenPlayer();
  EXPECT_FALSE(PlayerWindow());
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Cannot access this function at this time"});
  messages.shown.clear();
  RecordButtonPressed();
  ASSERT_FALSE(g_recording.active());

  PlayPauseButtonPressed();
  ASSERT_TRUE(PlayerWindow()) << PrintToString(messages.Texts());
  // Refused while the player owns the graph, from the panel and from the hot key.
  RecordButtonPressed();
  HotKeyToggle(0);
  g_hotKeyStartFlag = 0;
  EXPECT_FALSE(g_recording.active());
  EXPECT_TRUE(PlayerWindow());
  EXPECT_EQ(messages.Texts(), std::vector<std::string>(2, "Cannot access this function at this time"));
  messages.shown.clear();

  // The Play button while playing stops playback and closes the player.
  ASSERT_TRUE(PumpUntil([] { return GraphState() == State_Running; }, 5000));
  PlayPauseButtonPressed();
  EXPECT_FALSE(PlayerWindow());
  EXPECT_EQ(g_graphSet.Holder(), GraphUser::kNobody);

  RecordButtonPressed();
  EXPECT_TRUE(g_recording.active()) << PrintToString(messages.Texts());
  RecordButtonPressed();
  EXPECT_TRUE(messages.shown.empty()) << PrintToString(messages.Texts());
}

// Play File with the player open plays the chosen file in it, in place of the one it played.
TEST_F(RecordingTest, PlayingAnotherFileReplacesTheOpenPlayersFile) {
  g_settings.player = 0;
  ASSERT_TRUE(WriteToneFile(File("short.wav"), 1));
  ASSERT_TRUE(WriteToneFile(File("long.wav"), 3));
  SetCurrentFile(File("short.wav").c_str());
  IdlePlay();
  ASSERT_TRUE(PlayerWindow()) << PrintToString(messages.Texts());
  EXPECT_NEAR(double(CurrentPlayerView().durationUnits), 1.0 * kUnitsPerSecond, 0.1 * kUnitsPerSecond);

  SetCurrentFile(File("long.wav").c_str());
  IdlePlay();  // what the browser's Play File does once the file is the current one
  ASSERT_TRUE(PlayerWindow()) << PrintToString(messages.Texts());
  EXPECT_NEAR(double(CurrentPlayerView().durationUnits), 3.0 * kUnitsPerSecond, 0.1 * kUnitsPerSecond);
  PumpWait(300);
  EXPECT_EQ(GraphState(), State_Running);
  EXPECT_TRUE(messages.shown.empty()) << PrintToString(messages.Texts());
  ClosePlayer();
}

// The unplayable source and renderer registered while a test runs (the DLL's own registration),
// and files that begin with the marker given the source as their source filter: a byte pattern
// under "Media Type" (Wine takes no source filter from a file's extension).
class UnplayableRegistration {
 public:
  UnplayableRegistration() {
    dll_ = LoadLibraryA(TAVLO_UNPLAYABLE_SOURCE);
    if (!dll_ || FAILED(CallDll("DllRegisterServer"))) return;
    std::string pattern = "0," + std::to_string(strlen(kUnplayableMarker)) + ",,";
    for (const char* c = kUnplayableMarker; *c; ++c) {
      char hex[3];
      snprintf(hex, sizeof hex, "%02X", unsigned(static_cast<unsigned char>(*c)));
      pattern += hex;
    }
    ok = SetValue("0", pattern.c_str()) && SetValue("Source Filter", kUnplayableSourceClsid);
  }
  ~UnplayableRegistration() {
    RegDeleteKeyA(HKEY_CLASSES_ROOT, typeKey_.c_str());
    if (dll_) {
      CallDll("DllUnregisterServer");
      FreeLibrary(dll_);
    }
  }
  bool ok = false;

 private:
  HRESULT CallDll(const char* entry) {
    auto* f = reinterpret_cast<HRESULT(STDAPICALLTYPE*)()>(
        reinterpret_cast<void*>(GetProcAddress(dll_, entry)));
    return f ? f() : E_NOTIMPL;
  }
  bool SetValue(const char* name, const char* value) {
    HKEY k = nullptr;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, typeKey_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &k, nullptr) != ERROR_SUCCESS)
      return false;
    const LONG r = RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                  DWORD(strlen(value) + 1));
    RegCloseKey(k);
    return r == ERROR_SUCCESS;
  }

  HMODULE dll_ = nullptr;
  // A byte stream of a subtype of its own (named by the source's class id).
  const std::string typeKey_ =
      std::string("Media Type\\{e436eb83-524f-11ce-9f53-0020af0ba770}\\") + kUnplayableSourceClsid;
};

// A file that renders but whose graph cannot run: the player says so, closes and gives the graph
// back, and the next recording starts, stops and is readable.
TEST_F(RecordingTest, PlayerWhoseGraphCannotRunGivesTheGraphBack) {
  if (GraphStandInsMissing(kProtocolWindowsMedia9)) GTEST_SKIP() << reason;
  UnplayableRegistration unplayable;
  ASSERT_TRUE(unplayable.ok);
  g_settings.player = 0;
  const std::string file = File("broken.wmv");
  std::ofstream(file) << kUnplayableMarker << " and no recording";
  SetCurrentFile(file.c_str());

  PlayPauseButtonPressed();
  EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Cannot run graph"});
  EXPECT_FALSE(PlayerWindow());
  EXPECT_EQ(g_graphSet.Holder(), GraphUser::kNobody);
  messages.shown.clear();

  double seconds = 0;
  ASSERT_NO_FATAL_FAILURE(RecordAndStop(1000, &seconds));
  EXPECT_TRUE(messages.shown.empty()) << PrintToString(messages.Texts());
  EXPECT_EQ(g_graphSet.Holder(), GraphUser::kNobody);
  ExpectFrames("Tavlo.wmv", seconds);
}

}  // namespace
