// The window layer and the shared helpers against Wine's real windows and messages.
#include <gtest/gtest.h>

#include "ui/win.h"
#include <commctrl.h>

#include <thread>

#include "protocol/names.h"
#include "tests/shell/test_dialogs.h"
#include "tests/support/message_box_driver.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/pump_wait.h"
#include "ui/window.h"

namespace {

TEST(MessageBoxRoutine, ShowsAnOwnerlessTopmostBoxAndReturnsTheButton) {
  struct Case { unsigned buttons; int press; } cases[] = {{MB_YESNO, IDNO}, {MB_YESNO, IDYES}, {MB_OK, IDOK}};
  for (const auto& c : cases) {
    FoundMessageBox seen;
    // Starts at -1 so that a box that is never found fails the null-owner check instead of passing
    // it.
    HWND owner = reinterpret_cast<HWND>(-1);
    LONG exStyle = 0;
    std::thread answer([&] {
      if (!WaitForTavloMessageBox(10000, seen)) return;
      owner = GetWindow(seen.box, GW_OWNER);
      // The style is read only after the box has been up for a while, not at the moment it first
      // appears.
      Sleep(300);
      exStyle = GetWindowLongA(seen.box, GWL_EXSTYLE);
      PressMessageBoxButton(seen.box, c.press);
    });
    // This blocks in the box's loop on this thread until the click posted by the answering thread
    // closes the box. The join then makes the values that thread captured safe to read.
    int result = ShowMessage("Recording is active. Would you like to close program now?", c.buttons);
    answer.join();
    EXPECT_EQ(result, c.press);
    EXPECT_EQ(seen.text, "Recording is active. Would you like to close program now?");
    EXPECT_EQ(owner, nullptr);
    EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
  }
}

// A dialog that becomes active while a box is open (from a timer the box's loop dispatches) keeps
// its own place: only the box is made topmost.
HWND g_dialogDuringBox = nullptr;

TEST(MessageBoxRoutine, RaisesOnlyTheBoxNotADialogActivatedWhileItShows) {
  // A thread timer with no window, so the box's own message loop dispatches it about 200 ms after
  // the box opens. Killing it first makes the callback run only once.
  const UINT_PTR timer = SetTimer(nullptr, 0, 200, [](HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    g_dialogDuringBox = CreateDialogParamA(
        GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_TEST_DIALOG), nullptr,
        [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
    ShowWindow(g_dialogDuringBox, SW_SHOW);
    SetActiveWindow(g_dialogDuringBox);
  });
  ASSERT_NE(timer, 0u);
  std::thread answer([] {
    FoundMessageBox seen;
    if (!WaitForTavloMessageBox(10000, seen)) return;
    // Gives the timer up to 5 s (100 × 50 ms) to create the dialog, then leaves it active beside
    // the box for 300 ms more before closing the box.
    for (int i = 0; i < 100 && !g_dialogDuringBox; ++i) Sleep(50);
    Sleep(300);
    PressMessageBoxButton(seen.box, IDOK);
  });
  ShowMessage("Recording Stopped. File size exceeded");
  answer.join();
  ASSERT_NE(g_dialogDuringBox, nullptr);
  // Only the box may carry WS_EX_TOPMOST. The dialog that was activated while the box showed must
  // not.
  EXPECT_FALSE(GetWindowLongA(g_dialogDuringBox, GWL_EXSTYLE) & WS_EX_TOPMOST);
  DestroyWindow(g_dialogDuringBox);
}

// Counts the messages it receives.
class Counter : public Window {
 public:
  int count = 0;
  // A 1×1 popup that is never shown. It exists only to receive messages.
  bool Make() { return Create({"TavloTestCounter"}, "counter", WS_POPUP, 0, 0, 0, 1, 1, nullptr); }

 protected:
  LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp) override {
    // Answers 42 so the test can tell this handler ran rather than the default one.
    if (msg == WM_APP + 7) { ++count; return 42; }
    return Window::OnMessage(msg, wp, lp);
  }
};

TEST(PumpWait, DispatchesWhileWaitingAndKeepsQuit) {
  Counter counter;
  ASSERT_TRUE(counter.Make());
  EXPECT_EQ(SendMessageA(counter.hwnd(), WM_APP + 7, 0, 0), 42);  // per-class dispatch
  // The posted copy and the timer's WM_TIMER reach the window only while PumpWait dispatches. The
  // count becomes 2 only if that posted copy was delivered during the wait (one from the send, one
  // from the post).
  PostMessageA(counter.hwnd(), WM_APP + 7, 0, 0);
  SetTimer(counter.hwnd(), 1, 50, nullptr);
  DWORD start = GetTickCount();
  PumpWait(300);
  // With no quit message, the wait lasts its full 300 ms even though other messages arrived.
  EXPECT_GT(GetTickCount() - start, 300u);
  EXPECT_EQ(counter.count, 2);

  // A quit message ends the wait early and stays for the outer loop.
  PostQuitMessage(5);
  start = GetTickCount();
  PumpWait(5000);
  // Far below the 5000 ms limit, so the wait ended because of the quit message.
  EXPECT_LT(GetTickCount() - start, 2000u);
  MSG msg;
  // The quit message is still queued after the wait, with its code 5 intact.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 5u);
  KillTimer(counter.hwnd(), 1);
}

// Drives itself to completion. OnInitDialog fills the edit and posts WM_APP + 1, that message
// posts an IDOK click, and OnOK reads the edit back and ends. Modal and modeless runs both finish
// without input.
class TestDialog : public Dialog {
 public:
  TestDialog() : Dialog(IDD_TEST_DIALOG) {}
  std::string typed;
  bool destroyed = false;

 protected:
  BOOL OnInitDialog() override {
    SetItemText(IDC_TEST_EDIT, "hello");
    // Posted rather than sent, so it is handled after initialisation returns, once the dialog's
    // loop runs.
    PostMessageA(hwnd(), WM_APP + 1, 0, 0);
    return TRUE;
  }
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result) override {
    if (msg == WM_APP + 1) {
      PostMessageA(hwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      // TRUE marks the message as handled, and returning true keeps the base class from seeing it.
      result = TRUE;
      return true;
    }
    return Dialog::OnMessage(msg, wp, lp, result);
  }
  void OnOK() override {
    typed = ItemText(IDC_TEST_EDIT);
    End(IDOK);
  }
  void OnDestroyed() override { destroyed = true; }
};

TEST(DialogBase, ModalFromTemplate) {
  TestDialog dialog;
  // DoModal returns the value passed to End. typed shows that OnOK read the edit before the window
  // went away.
  EXPECT_EQ(dialog.DoModal(nullptr), IDOK);
  EXPECT_EQ(dialog.typed, "hello");
}

TEST(DialogBase, ModelessDestroysItselfOnOk) {
  TestDialog dialog;
  ASSERT_TRUE(dialog.CreateModeless(nullptr));
  HWND h = dialog.hwnd();
  EXPECT_TRUE(IsWindow(h));
  // A modeless dialog has no loop of its own. PumpWait dispatches the posted messages, End
  // destroys the window, and the stale handle h then shows that it is gone.
  PumpWait(300);
  EXPECT_EQ(dialog.typed, "hello");
  EXPECT_TRUE(dialog.destroyed);
  EXPECT_FALSE(IsWindow(h));
}

TEST(Controls, ImageEditAndSlider) {
  INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_BAR_CLASSES};
  // Registers the trackbar class before the slider window is created.
  InitCommonControlsEx(&icc);
  HWND parent = CreateWindowExA(0, "STATIC", "parent", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(parent);
  HDC screen = GetDC(nullptr);
  // The 20×10 size matches the image control's rectangle.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 20, 10);
  ReleaseDC(nullptr, screen);
  HWND image = CreateImageControl(parent, 1001, RECT{0, 0, 20, 10}, bitmap);
  ASSERT_TRUE(image);
  EXPECT_EQ(GetDlgCtrlID(image), 1001);
  EXPECT_EQ(reinterpret_cast<HBITMAP>(SendMessageA(image, STM_GETIMAGE, IMAGE_BITMAP, 0)), bitmap);

  HWND slider = CreateWindowExA(0, TRACKBAR_CLASSA, "", WS_CHILD, 0, 20, 100, 20, parent, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  SliderSetRange(slider, 0, 100);
  SliderSetPos(slider, 140);  // clamped by the control
  // The range is 0..100, so the 140 written above reads back as 100.
  EXPECT_EQ(SliderPos(slider), 100);
  SliderSetPos(slider, 37);
  EXPECT_EQ(SliderPos(slider), 37);

  SetWindowTextA(parent, "Recording: Tavlo.wmv");
  EXPECT_EQ(WindowText(parent), "Recording: Tavlo.wmv");
  DestroyWindow(parent);
  // Deleted only after the parent, and with it the child image control, is destroyed.
  DeleteObject(bitmap);
}

}  // namespace
