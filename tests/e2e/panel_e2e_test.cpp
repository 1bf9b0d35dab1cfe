// Tavlo as a user meets it: started as its own process from a program folder, its windows found
// on the screen and driven with the messages the mouse and keyboard send.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "protocol/names.h"
#include "tests/e2e/process.h"
#include "tests/support/temp_folder.h"

namespace {

const std::string kBuild = TAVLO_BUILD_DIR;

// A program folder with Tavlo.exe and a settings file that names its recordings folder.
class ProgramFolder {
 public:
  ProgramFolder() {
    CopyFileA((kBuild + "\\Tavlo.exe").c_str(), exe().c_str(), FALSE);
    WriteTextFile(folder_.File("Settings.ini"),
                  "Recording Folder: " + folder_.path() + "\r\n");
  }
  std::string exe() const { return folder_.File("Tavlo.exe"); }

 private:
  TempFolder folder_;
};

void StoreRegion(DWORD left, DWORD top, DWORD right, DWORD bottom) {
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, proto::kCaptureSourceKey);
  HKEY key;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, proto::kCaptureSourceKey, 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr), 0);
  const std::pair<const char*, DWORD> values[] = {
      {"Left", left}, {"Top", top}, {"Right", right}, {"Bottom", bottom}, {"FrameRate", 30}};
  for (const auto& [name, value] : values)
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

DWORD Stored(const char* name) {
  HKEY key;
  DWORD value = 0xDEAD, size = sizeof value;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, proto::kCaptureSourceKey, 0, KEY_READ, &key) == 0) {
    RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
  }
  return value;
}

RECT RectOf(HWND w) {
  RECT r = {};
  GetWindowRect(w, &r);
  return r;
}

// Visible top-level windows of a process, optionally only those of one size or one owner.
std::vector<HWND> WindowsOf(HANDLE process) {
  struct Find {
    DWORD pid;
    std::vector<HWND> found;
  } find{GetProcessId(process), {}};
  EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* f = reinterpret_cast<Find*>(p);
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == f->pid && IsWindowVisible(w)) f->found.push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&find));
  return find.found;
}

HWND WaitForWindowOf(HANDLE process, int w, int h, unsigned timeoutMs, HWND owner = nullptr) {
  const DWORD start = GetTickCount();
  do {
    for (HWND win : WindowsOf(process)) {
      RECT r = RectOf(win);
      if (r.right - r.left == w && r.bottom - r.top == h &&
          (!owner || GetWindow(win, GW_OWNER) == owner))
        return win;
    }
    Sleep(50);
  } while (GetTickCount() - start < timeoutMs);
  return nullptr;
}

std::string TextOf(HWND w) {
  char text[256] = {};
  SendMessageA(w, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
  return text;
}

// Polls until the condition holds or the time is up.
template <class F>
bool Eventually(F condition, unsigned timeoutMs = 3000) {
  const DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(50);
  }
  return true;
}

// A press, a move and a release as the mouse makes them: the pointer is put where the message
// says, so that the messages the system makes from the real pointer agree with them.
void PostMouse(HWND w, UINT msg, int x, int y) {
  POINT p = {x, y};
  ClientToScreen(w, &p);
  SetCursorPos(p.x, p.y);
  PostMessageA(w, msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, y));
}

TEST(TavloPanel, StartsWithSplashShowsPanelAndMarkersCommitsADragEndsOnEsc) {
  StoreRegion(100, 100, 500, 400);
  ProgramFolder program;
  Process tavlo;
  const DWORD start = GetTickCount();
  ASSERT_TRUE(tavlo.Start(program.exe()));

  // The splash first, the panel about five seconds after the start.
  ASSERT_NE(WaitForWindowOf(tavlo.handle(), 425, 159, 10000), nullptr);
  EXPECT_EQ(FindWindowA(nullptr, proto::kTitlePanel), nullptr);
  HWND panel = WaitForWindow(proto::kTitlePanel, 15000);
  ASSERT_NE(panel, nullptr);
  EXPECT_GE(GetTickCount() - start, 4000u);

  const RECT p = RectOf(panel);
  RECT desk = RectOf(GetDesktopWindow());
  EXPECT_EQ(p.right - p.left, 333);
  EXPECT_EQ(p.bottom - p.top, 163);
  // Near the desktop's lower right: 30 pixels in and 100 up for a template of about this size.
  EXPECT_NEAR(p.left, desk.right - 333 - 30, 40);
  EXPECT_NEAR(p.top, desk.bottom - 163 - 100, 40);
  HWND status = GetDlgItem(panel, 1038);
  EXPECT_TRUE(Eventually([&] { return TextOf(status) == "Ready (100,100,500,400)"; }))
      << TextOf(status);

  // The first tick puts the two markers on the panel; they blink.
  HWND left = WaitForWindowOf(tavlo.handle(), 12, 12, 3000, panel);
  ASSERT_NE(left, nullptr);
  ASSERT_TRUE(Eventually([&] {
    std::set<LONG> offsets;
    for (HWND w : WindowsOf(tavlo.handle()))
      if (GetWindow(w, GW_OWNER) == panel) offsets.insert(RectOf(w).left - p.left);
    return offsets == std::set<LONG>{22, 55};
  }));
  for (HWND w : WindowsOf(tavlo.handle()))
    if (GetWindow(w, GW_OWNER) == panel && RectOf(w).left - p.left == 22) left = w;
  EXPECT_EQ(RectOf(left).top - p.top, 54);
  HWND image = GetDlgItem(left, 1001);
  std::set<LRESULT> images;
  for (int i = 0; i < 12; ++i, Sleep(100))
    images.insert(SendMessageA(image, STM_GETIMAGE, IMAGE_BITMAP, 0));
  EXPECT_EQ(images.size(), 2u);

  // Show Markers: the markers go to the region's corners.
  PostMouse(panel, WM_LBUTTONDOWN, 60, 60);
  PostMouse(panel, WM_LBUTTONUP, 60, 60);
  ASSERT_TRUE(Eventually([&] { return RectOf(left).left == 88 && RectOf(left).top == 88; }));

  // Drag the left marker so that its corner lands on (200, 150); the release commits.
  PostMouse(left, WM_LBUTTONDOWN, 5, 5);
  PostMouse(left, WM_MOUSEMOVE, 5 + 100, 5 + 50);
  ASSERT_TRUE(Eventually([&] { return RectOf(left).left == 188 && RectOf(left).top == 138; }));
  EXPECT_EQ(TextOf(status), "200,150,500,400");
  PostMouse(left, WM_LBUTTONUP, 5, 5);
  EXPECT_TRUE(Eventually([&] { return Stored("Bottom") == 398; }));
  EXPECT_EQ(Stored("Left"), 200u);
  EXPECT_EQ(Stored("Top"), 150u);
  EXPECT_EQ(Stored("Right"), 496u);
  EXPECT_EQ(TextOf(status), "200,150,500,400");

  // Esc ends the program.
  PostMessageA(panel, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  EXPECT_EQ(tavlo.Wait(10000), 0u);
}

TEST(TavloPanel, ClickOnTheSplashMinimizeRestoreThenExitButton) {
  StoreRegion(0, 0, 640, 480);
  ProgramFolder program;
  Process tavlo;
  ASSERT_TRUE(tavlo.Start(program.exe()));
  HWND splash = WaitForWindowOf(tavlo.handle(), 425, 159, 10000);
  ASSERT_NE(splash, nullptr);
  const DWORD clicked = GetTickCount();
  PostMessageA(splash, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 80));
  HWND panel = WaitForWindow(proto::kTitlePanel, 10000);
  ASSERT_NE(panel, nullptr);
  EXPECT_LT(GetTickCount() - clicked, 3000u);

  // Minimize hides the panel with the main frame; restoring the frame brings it back.
  HWND frame = FindWindowA(nullptr, proto::kTitleMainFrame);
  ASSERT_NE(frame, nullptr);
  HWND marker = WaitForWindowOf(tavlo.handle(), 12, 12, 3000, panel);
  ASSERT_NE(marker, nullptr);
  PostMouse(panel, WM_LBUTTONDOWN, 295, 15);
  PostMouse(panel, WM_LBUTTONUP, 295, 15);
  EXPECT_TRUE(Eventually([&] {
    return IsIconic(frame) && !IsWindowVisible(panel) && !IsWindowVisible(marker);
  }));
  PostMessageA(frame, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_TRUE(Eventually([&] {
    return !IsIconic(frame) && IsWindowVisible(panel) && IsWindowVisible(marker);
  }));

  // Exit: the press holds the highlighted image for a second, the release ends the program.
  PostMouse(panel, WM_LBUTTONDOWN, 317, 17);
  PostMouse(panel, WM_LBUTTONUP, 317, 17);
  EXPECT_EQ(tavlo.Wait(10000), 0u);
}

}  // namespace
