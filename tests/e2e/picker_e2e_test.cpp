// Picking a window as the capture region, and the recommended settings, as a user does them:
// Tavlo started from a program folder, a window of another program on the screen, the panel's
// Get Window button pressed and the mouse moved and released; then a recording of the picked
// region, which check_graphs.sh reads with ffprobe (listed in expect.txt in TAVLO_GRAPHS_OUT).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "protocol/names.h"
#include "tests/support/tavlo_driver.h"
#include "tests/support/capture_region_key.h"
#include "tests/support/message_box_driver.h"

namespace {

// A top-level window with a button at known places, run by a thread of its own (the picked
// window's program answers the recorder's calls while the test waits).
class TargetWindow {
 public:
  static constexpr RECT kWindow = {200, 150, 620, 450};  // x, y, right, bottom
  static constexpr RECT kButton = {60, 90, 210, 140};    // in the client area: 150 x 50

  TargetWindow() {
    ready_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread_ = std::thread([this] { Run(); });
    WaitForSingleObject(ready_, 10000);
  }
  ~TargetWindow() {
    PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
    thread_.join();
    CloseHandle(ready_);
  }
  HWND top = nullptr, button = nullptr;

 private:
  void Run() {
    threadId_ = GetCurrentThreadId();
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = instance;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = "PickTarget";
    RegisterClassA(&wc);
    top = CreateWindowExA(0, "PickTarget", "Quarterly Notes", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                          kWindow.left, kWindow.top, kWindow.right - kWindow.left,
                          kWindow.bottom - kWindow.top, nullptr, nullptr, instance, nullptr);
    button = CreateWindowExA(0, "BUTTON", "Save", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                             kButton.left, kButton.top, kButton.right - kButton.left,
                             kButton.bottom - kButton.top, top, nullptr, instance, nullptr);
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before the test goes on
    SetEvent(ready_);
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    DestroyWindow(top);
  }

  HANDLE ready_ = nullptr;
  DWORD threadId_ = 0;
  std::thread thread_;
};

// Every top-level window of the process, hidden ones too, with this size and owner.
HWND WindowOfProcess(HANDLE process, int w, int h, HWND owner) {
  struct Find {
    DWORD pid;
    int w, h;
    HWND owner, found;
  } find{GetProcessId(process), w, h, owner, nullptr};
  EnumWindows(
      [](HWND win, LPARAM p) -> BOOL {
        auto* f = reinterpret_cast<Find*>(p);
        DWORD pid = 0;
        GetWindowThreadProcessId(win, &pid);
        const RECT r = RectOf(win);
        if (pid == f->pid && r.right - r.left == f->w && r.bottom - r.top == f->h &&
            GetWindow(win, GW_OWNER) == f->owner)
          f->found = win;
        return f->found ? FALSE : TRUE;
      },
      reinterpret_cast<LPARAM>(&find));
  return find.found;
}

// A visible window of the process exactly at this screen rectangle.
bool ShowsWindowAt(HANDLE process, const RECT& at) {
  for (HWND w : WindowsOf(process)) {
    const RECT r = RectOf(w);
    if (EqualRect(&r, &at)) return true;
  }
  return false;
}

POINT CenterOf(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The mouse as the user moves it: the picker holds it, so its messages go to the picker.
void MouseInput(DWORD buttons, POINT screen) {
  INPUT in = {};
  in.type = INPUT_MOUSE;
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  in.mi.dx = (screen.x * 65536 + w - 1) / w;  // absolute coordinates run to 65536
  in.mi.dy = (screen.y * 65536 + h - 1) / h;
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | buttons;
  SendInput(1, &in, sizeof in);
}
// Moves the mouse there until the condition holds: a move made while the picker takes the mouse
// can be followed by one from where the pointer was before.
template <class F>
bool HoverUntil(POINT screen, F condition) {
  return Eventually([&] {
    MouseInput(0, screen);
    Sleep(300);
    return condition();
  });
}
void ClickMouseAt(POINT screen) {
  MouseInput(MOUSEEVENTF_LEFTDOWN, screen);
  MouseInput(MOUSEEVENTF_LEFTUP, screen);
}

class Recorder : public RunningTavlo {
 public:
  HWND frame = nullptr;
  static constexpr POINT kGetWindow = {270, 88};

  // Get Window: the hidden picker follows the mouse from then on.
  HWND StartPick() {
    ClickAt(panel, kGetWindow.x, kGetWindow.y);
    HWND picker = nullptr;
    Eventually([&] { return (picker = WindowOfProcess(process.handle(), 12, 12, frame)) != nullptr; });
    return picker;
  }
  std::string Region() const {
    char text[80];
    snprintf(text, sizeof text, "%lu,%lu,%lu,%lu", StoredCaptureValue("Left"),
             StoredCaptureValue("Top"), StoredCaptureValue("Right"), StoredCaptureValue("Bottom"));
    return text;
  }
  // Chooses a preset in the recommended-settings window opened from the settings window.
  void ChoosePreset(int index) {
    Press(1049);
    HWND presets = WaitForWindow("Vendral Recommended Settings", 5000);
    ASSERT_NE(presets, nullptr);
    HWND list = nullptr;
    ASSERT_TRUE(Eventually([&] { return (list = GetDlgItem(presets, 1098)) != nullptr; }));
    ASSERT_TRUE(Eventually([&] { return SendMessageA(list, LB_GETCOUNT, 0, 0) == 5; }));
    // OK with nothing chosen keeps the window open (sent: handled when the call returns).
    auto pressOk = [&] {
      DWORD_PTR r = 0;
      SendMessageTimeoutA(presets, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                          LPARAM(GetDlgItem(presets, IDOK)), SMTO_NORMAL, 5000, &r);
    };
    pressOk();
    ASSERT_TRUE(IsWindow(presets));
    SendMessageA(list, LB_SETCURSEL, index, 0);
    pressOk();
    ASSERT_TRUE(Eventually([&] { return !IsWindow(presets); }));
  }
  std::string Lists() const {
    return TextOf(item(1054)) + ", " + TextOf(item(1034)) + ", " + TextOf(item(1037)) + ", " +
           TextOf(item(1035));
  }
};

TEST(TavloPicker, PicksAButtonRecordsItCancelsOverThePanelAndPresetsFillTheSettings) {
  const char* out = std::getenv("TAVLO_GRAPHS_OUT");
  ASSERT_NE(out, nullptr) << "run through check_graphs.sh";
  ASSERT_TRUE(StoreCaptureRegion(100, 100, 500, 400));
  TargetWindow target;
  ASSERT_NE(target.button, nullptr);
  const RECT button = RectOf(target.button), window = RectOf(target.top);
  ProgramFolder program;
  Recorder tavlo;
  tavlo.Start(program);
  tavlo.frame = FindWindowA(nullptr, proto::kTitleMainFrame);
  ASSERT_NE(tavlo.frame, nullptr);

  // Get Window, the pointer over the button: the button is outlined (the left edge, 4 wide).
  HWND picker = tavlo.StartPick();
  ASSERT_NE(picker, nullptr);
  EXPECT_FALSE(IsWindowVisible(picker));
  const RECT leftEdge = {button.left, button.top, button.left + 4, button.bottom};
  EXPECT_TRUE(HoverUntil(CenterOf(button), [&] { return ShowsWindowAt(tavlo.process.handle(), leftEdge); }));

  // The release picks it: the region is the button's rectangle, its size snapped to multiples
  // of 8 where it is stored, and the markers stand on its corners.
  ClickMouseAt(CenterOf(button));
  char picked[80];
  snprintf(picked, sizeof picked, "%ld,%ld,%ld,%ld", button.left, button.top,
           button.left + 144, button.top + 48);
  EXPECT_TRUE(Eventually([&] { return tavlo.Region() == picked; })) << tavlo.Region();
  char status[80];
  snprintf(status, sizeof status, "%ld,%ld,%ld,%ld", button.left, button.top, button.right,
           button.bottom);
  EXPECT_TRUE(Eventually([&] { return TextOf(tavlo.status) == status; })) << TextOf(tavlo.status);
  EXPECT_TRUE(ShowsWindowAt(tavlo.process.handle(),
                            {button.left - 12, button.top - 12, button.left, button.top}));
  EXPECT_TRUE(ShowsWindowAt(tavlo.process.handle(),
                            {button.right, button.bottom, button.right + 12, button.bottom + 12}));
  EXPECT_TRUE(Eventually([&] { return !IsWindow(picker); }));

  // A second pick, over the button the first one ended on (outlined again), over the window and
  // then back over the panel: released there, it cancels.
  picker = tavlo.StartPick();
  ASSERT_NE(picker, nullptr);
  EXPECT_TRUE(HoverUntil(CenterOf(button), [&] { return ShowsWindowAt(tavlo.process.handle(), leftEdge); }));
  const RECT windowEdge = {window.left, window.top, window.left + 4, window.bottom};
  EXPECT_TRUE(HoverUntil({window.left + 300, window.top + 200},
                         [&] { return ShowsWindowAt(tavlo.process.handle(), windowEdge); }));
  const RECT panel = RectOf(tavlo.panel);
  ClickMouseAt({panel.left + 150, panel.top + 60});
  EXPECT_TRUE(Eventually([&] { return !IsWindow(picker); }));
  EXPECT_FALSE(ShowsWindowAt(tavlo.process.handle(), windowEdge));
  EXPECT_EQ(tavlo.Region(), picked);

  // A recording of the picked region has the button's size, snapped.
  tavlo.ClickRecord();
  const std::string name = tavlo.WaitForRecording();
  ASSERT_NE(name, "") << TextOf(tavlo.status) << " / " << AnswerTavloMessageBox(0, IDOK);
  const DWORD started = GetTickCount();
  Sleep(3000);
  tavlo.ClickRecord();
  ASSERT_TRUE(Eventually([&] { return TextOf(tavlo.status).rfind("Recording Stopped: ", 0) == 0; },
                         20000))
      << TextOf(tavlo.status);
  const double seconds = (GetTickCount() - started) / 1000.0;
  ASSERT_TRUE(CopyFileA((program.recordings() + "\\" + name).c_str(),
                        (std::string(out) + "\\" + name).c_str(), FALSE));
  char line[256];
  snprintf(line, sizeof line, "file=%s video=1 audio=1 width=144 height=48 rate=15 min=%d max=%d\n",
           name.c_str(), int(seconds * 15 * 0.5), int((seconds + 2) * 15));
  ASSERT_TRUE(WriteTextFile(std::string(out) + "\\expect.txt", line));

  // Recommended settings: preset 1, then Cancel in the settings window: nothing is stored.
  std::string before, after;
  ReadTextFile(program.settingsFile(), before);
  ASSERT_NE(before.find("AutoWnd: 0"), std::string::npos);  // the pick is not saved by itself
  tavlo.OpenSettings();
  tavlo.ChoosePreset(0);
  EXPECT_EQ(tavlo.Lists(), "MPEG-2, 6000, 256, 25");
  tavlo.Press(IDCANCEL);
  ASSERT_TRUE(Eventually([&] { return !IsWindowVisible(tavlo.settings); }));
  ReadTextFile(program.settingsFile(), after);
  EXPECT_EQ(after, before);

  // Preset 5, then OK: its values are stored, with AutoWnd 1 from the pick.
  tavlo.OpenSettings();
  EXPECT_EQ(tavlo.Lists(), "MPEG-2, 6000, 256, 25");  // kept while the window was hidden
  tavlo.ChoosePreset(4);
  EXPECT_EQ(tavlo.Lists(), "Windows Media 9, 300, 64, 20");
  tavlo.Press(IDOK);
  EXPECT_EQ(AnswerTavloMessageBox(10000, IDYES), "Continue with unlimited recording size or time ?");
  // The window hides before the file is written.
  ASSERT_TRUE(Eventually([&] { return program.Saved().videoBitrate == 300; }));
  const SettingsRecord saved = program.Saved();
  EXPECT_EQ(saved.protocol, 1);
  EXPECT_EQ(saved.videoBitrate, 300);
  EXPECT_EQ(saved.audioBitrate, 64);
  EXPECT_EQ(saved.frameRate, 20);
  EXPECT_EQ(saved.autoWnd, 1);
  EXPECT_EQ(AnswerTavloMessageBox(0, IDOK), "");
  tavlo.End();
}

}  // namespace
