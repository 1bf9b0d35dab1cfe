// Tavlo as a user meets it: started as its own process from a program folder, its windows found
// on the screen and driven with the messages the mouse and keyboard send.
#include <gtest/gtest.h>

#include <set>

#include "protocol/names.h"
#include "tests/support/tavlo_driver.h"
#include "tests/support/capture_region_key.h"
#include "tests/support/message_box_driver.h"

namespace {

TEST(TavloPanel, StartsWithSplashShowsPanelAndMarkersCommitsADragEndsOnEsc) {
  ASSERT_TRUE(StoreCaptureRegion(100, 100, 500, 400));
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
  ClickAt(panel, 60, 60);
  ASSERT_TRUE(Eventually([&] { return RectOf(left).left == 88 && RectOf(left).top == 88; }));

  // Drag the left marker so that its corner lands on (200, 150); the release commits.
  PostMouse(left, WM_LBUTTONDOWN, 5, 5);
  PostMouse(left, WM_MOUSEMOVE, 5 + 100, 5 + 50);
  ASSERT_TRUE(Eventually([&] { return RectOf(left).left == 188 && RectOf(left).top == 138; }));
  EXPECT_EQ(TextOf(status), "200,150,500,400");
  PostMouse(left, WM_LBUTTONUP, 5, 5);
  EXPECT_TRUE(Eventually([&] { return StoredCaptureValue("Bottom") == 398; }));
  EXPECT_EQ(StoredCaptureValue("Left"), 200u);
  EXPECT_EQ(StoredCaptureValue("Top"), 150u);
  EXPECT_EQ(StoredCaptureValue("Right"), 496u);
  EXPECT_EQ(TextOf(status), "200,150,500,400");

  // Esc ends the program.
  PostMessageA(panel, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  EXPECT_EQ(tavlo.Wait(10000), 0u);
}

TEST(TavloPanel, ClickOnTheSplashMinimizeRestoreThenExitButton) {
  ASSERT_TRUE(StoreCaptureRegion(0, 0, 640, 480));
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
  ClickAt(panel, 295, 15);
  EXPECT_TRUE(Eventually([&] {
    return IsIconic(frame) && !IsWindowVisible(panel) && !IsWindowVisible(marker);
  }));
  PostMessageA(frame, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_TRUE(Eventually([&] {
    return !IsIconic(frame) && IsWindowVisible(panel) && IsWindowVisible(marker);
  }));

  // Exit: the press holds the highlighted image for a second, the release ends the program.
  ClickAt(panel, 317, 17);
  EXPECT_EQ(tavlo.Wait(10000), 0u);
}

// Closing from the taskbar while recording: the question comes once from the frame's close and
// once more from the shut-down; No to either keeps the recording going.
TEST(TavloPanel, ClosingWhileRecordingAsksAndNoKeepsRecording) {
  ASSERT_TRUE(StoreCaptureRegion(96, 80, 96 + 331, 80 + 245));
  ProgramFolder program;
  RunningTavlo tavlo;
  tavlo.Start(program);
  HWND frame = FindWindowA(nullptr, proto::kTitleMainFrame);
  ASSERT_NE(frame, nullptr);
  tavlo.ClickRecord();
  const std::string name = tavlo.WaitForRecording();
  ASSERT_NE(name, "") << TextOf(tavlo.status) << " / " << AnswerTavloMessageBox(0, IDOK);
  const std::string file = program.recordings() + "\\" + name;
  const char kQuestion[] = "Recording is active. Would you like to close program now?";
  auto stillRecording = [&] {
    const uint64_t size = FileSizeOf(file);
    return tavlo.process.Wait(0) == STILL_ACTIVE &&
           Eventually([&] { return FileSizeOf(file) > size; }) &&
           TextOf(tavlo.status).rfind("Recording: ", 0) == 0;
  };

  PostMessageA(frame, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(AnswerTavloMessageBox(10000, IDNO), kQuestion);
  EXPECT_TRUE(stillRecording());

  // Yes to the first question, No to the second.
  PostMessageA(frame, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(AnswerTavloMessageBox(10000, IDYES), kQuestion);
  EXPECT_EQ(AnswerTavloMessageBox(10000, IDNO), kQuestion);
  EXPECT_TRUE(stillRecording());
  EXPECT_EQ(AnswerTavloMessageBox(0, IDOK), "");

  // Yes to both: the program ends with code 0 and leaves the recording behind.
  PostMessageA(frame, WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(AnswerTavloMessageBox(10000, IDYES), kQuestion);
  EXPECT_EQ(AnswerTavloMessageBox(10000, IDYES), kQuestion);
  EXPECT_EQ(tavlo.process.Wait(15000), 0u);
  EXPECT_GT(FileSizeOf(file), 0u);
}

}  // namespace
