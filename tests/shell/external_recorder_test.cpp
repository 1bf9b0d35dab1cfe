// The vidgrab hand-off: its command line as Windows reads it back, and closing a running one.
#include <gtest/gtest.h>

#include "ui/win.h"
#include <shellapi.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "protocol/names.h"
#include "recorder/engine/external_recorder.h"
#include "recorder/engine/vidgrab_command.h"
#include "tests/support/message_recorder.h"
#include "ui/registered_message.h"

namespace {

// Gives the arguments as a launched program would receive them. A program name goes first, because
// CommandLineToArgvW treats the first word as the program. The text is widened through the ANSI
// code page and split, and argv[0] is dropped.
std::vector<std::wstring> ParseBack(const std::string& commandLine) {
  // The first word of a full command line is the program; give it one.
  std::string full = "vidgrab.exe " + commandLine;
  // With a null buffer the call returns the size needed; passing -1 as the length makes that size
  // count the terminating null.
  int n = MultiByteToWideChar(CP_ACP, 0, full.c_str(), -1, nullptr, 0);
  // The buffer keeps that null inside the string, and CommandLineToArgvW stops at it, so it adds
  // no argument.
  std::wstring wide(size_t(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, full.c_str(), -1, &wide[0], n);
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(wide.c_str(), &argc);
  // argv[0] is the program name added above, so only the words after it are compared.
  std::vector<std::wstring> args(argv + 1, argv + argc);
  LocalFree(argv);
  return args;
}

// Builds the expected wide form of a file name through the same ANSI conversion, so the non-ASCII
// case compares equal to what ParseBack returns. n counts the terminator, so the string is sized n
// - 1 and does not keep it.
std::wstring Wide(const std::string& s) {
  int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, nullptr, 0);
  std::wstring w(size_t(n - 1), L'\0');
  MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, &w[0], n);
  return w;
}

TEST(VidgrabCommandLine, ReadsBackAsWindowsParsesIt) {
  // Each name tests a quoting rule: spaces and brackets, bytes above 127, a trailing backslash
  // before the closing quote, a folder name of 240 characters, and embedded double quotes.
  const std::string files[] = {
      "C:\\Rec\\Tavlo.wmv",
      "C:\\My Videos\\Kel Recordings\\Talk_ part 1[2].mpg",
      "C:\\Vid\xe9os\\R\xe9union.avi",  // non-ASCII in the ANSI code page
      "C:\\Rec\\",                      // an empty name: the trailing backslash must not eat the quote
      "C:\\" + std::string(240, 'x') + "\\a b.wmv",
      "C:\\odd \"quoted\" name.wmv",
  };
  for (const auto& file : files) {
    VidgrabArgs a;
    a.file = file;
    a.protocol = 1;
    a.videoBitrate = 1200;
    a.audioBitrate = 128;
    a.frameRate = 15;
    a.xRight = 800;
    a.yBottom = 600;
    a.window = "Tavlo";
    auto args = ParseBack(VidgrabCommandLine(a));
    // Fixes the order of every flag. -va, -cap, -asrc, -show, -xT, -yT and -aonly are not set in
    // a, so their values here come from the builder itself.
    std::vector<std::wstring> expected = {
        L"-file", Wide(file), L"-fmt", L"1", L"-kv", L"1200", L"-ka", L"128", L"-fr", L"15",
        L"-va", L"0", L"-cap", L"1", L"-asrc", L"trell", L"-show", L"0", L"-xT", L"0", L"-yT",
        L"0", L"-xB", L"800", L"-yB", L"600", L"-wnd", L"Tavlo", L"-aonly", L"0"};
    EXPECT_EQ(args, expected) << file;
  }
}

// A vidgrab look-alike window on its own thread: closes on "screen capture message" 100 unless
// told to ignore it.
class FakeVidgrab {
 public:
  // Starts the window thread, then polls every 10 ms until a window with the external recorder's
  // title exists, so each test runs only after that window is present.
  explicit FakeVidgrab(bool ignoreClose) : ignore_(ignoreClose) {
    thread_ = std::thread([this] { Run(); });
    while (!FindWindowA(nullptr, proto::kTitleVidgrab)) Sleep(10);
  }
  // Posts WM_CLOSE only while the window still exists; WM_DESTROY then posts WM_QUIT, which ends
  // the message loop so join returns. When the window destroyed itself on a finish request, its
  // loop has already ended.
  ~FakeVidgrab() {
    if (HWND w = FindWindowA(nullptr, proto::kTitleVidgrab)) PostMessageA(w, WM_CLOSE, 0, 0);
    thread_.join();
  }
  // Counts finish requests. It is atomic because the window thread increments it while the test
  // thread reads it.
  std::atomic<int> finishRequests{0};

 private:
  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    // The pointer is stored only after CreateWindowA returns, so messages sent during creation see
    // null and skip the finish check.
    auto* self = reinterpret_cast<FakeVidgrab*>(GetWindowLongPtrA(h, GWLP_USERDATA));
    // A finish request is only the registered screen-capture message with wParam 100. It is
    // counted even when ignored, so a test can tell that it arrived.
    if (self && m == RegisteredMessage(proto::kMsgScreenCapture) && wp == 100) {
      ++self->finishRequests;
      if (!self->ignore_) DestroyWindow(h);
      return 0;
    }
    if (m == WM_CLOSE) { DestroyWindow(h); return 0; }
    if (m == WM_DESTROY) { PostQuitMessage(0); return 0; }
    return DefWindowProcA(h, m, wp, lp);
  }
  void Run() {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "FakeVidgrab";
    RegisterClassA(&wc);
    HWND w = CreateWindowA("FakeVidgrab", proto::kTitleVidgrab, WS_POPUP, 0, 0, 1, 1, nullptr,
                           nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  }
  bool ignore_;
  std::thread thread_;
};

TEST(CloseRunningVidgrab, NoneRunningSucceedsAtOnce) {
  MessageRecorder messages;
  DWORD start = GetTickCount();
  EXPECT_EQ(CloseRunningVidgrab(), 1);
  // With nothing to close, the call must return within 500 ms.
  EXPECT_LT(GetTickCount() - start, 500u);
  EXPECT_TRUE(messages.shown.empty());
}

TEST(CloseRunningVidgrab, ARunningOneIsAskedToFinish) {
  MessageRecorder messages;
  FakeVidgrab vidgrab(false);
  EXPECT_EQ(CloseRunningVidgrab(), 1);
  EXPECT_EQ(vidgrab.finishRequests, 1);
  // The window destroyed itself on the request, so no window with that title remains.
  EXPECT_EQ(FindWindowA(nullptr, proto::kTitleVidgrab), nullptr);
  EXPECT_TRUE(messages.shown.empty());
}

TEST(CloseRunningVidgrab, OneThatIgnoresTheRequestFailsWithAMessage) {
  MessageRecorder messages;
  FakeVidgrab vidgrab(true);
  DWORD start = GetTickCount();
  EXPECT_EQ(CloseRunningVidgrab(), 0);
  DWORD took = GetTickCount() - start;
  // Against a window that ignores the request, the call returns 0 only after waiting; the test
  // expects at least 1900 ms to pass first.
  EXPECT_GE(took, 1900u);
  EXPECT_EQ(messages.Texts(),
            std::vector<std::string>{"Unable to start recording. Cannot close program vidgrab.exe"});
}

}  // namespace
