// The main panel, the corner markers and the region frame as real windows under Wine, driven by
// the messages a user's mouse and the meter program send.
#include <gtest/gtest.h>

#include "ui/win.h"
#include <commctrl.h>
#include <shlobj.h>

#include <cstring>
#include <memory>

#include "protocol/names.h"
#include "recorder/app/main_dlg.h"
#include "recorder/app/panel_layout.h"
#include "recorder/app/status_line.h"
#include "recorder/engine/capture_source_config.h"
#include "recorder/engine/recording_state.h"
#include "recorder/region/picker_state.h"
#include "recorder/region/region_services.h"
#include "recorder/region/region_state.h"
#include "recorder/region/window_picker.h"
#include "recorder/resources/resource_ids.h"
#include "recorder/settings/settings_file.h"
#include "recorder/settings/settings_text.h"
#include "tests/support/capture_region_key.h"
#include "tests/support/message_recorder.h"
#include "tests/support/window_stand_in.h"
#include "tests/support/temp_folder.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/program_folder.h"
#include "ui/pump_wait.h"

namespace {

RECT WindowRectOf(HWND w) {
  RECT r = {};
  GetWindowRect(w, &r);
  return r;
}

LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

class Panel : public ::testing::Test {
 protected:
  void SetUp() override {
    SetProgramFolder(folder.path().c_str());
    SettingsRecord s;
    CopyToField(s.recordingFolder, sizeof s.recordingFolder, folder.path());
    ASSERT_TRUE(WriteTextFile(folder.File("Settings.ini"), FormatSettingsText(s)));
    // Stored as found in the registry (a height of 300 is not a multiple of 8).
    ASSERT_TRUE(StoreCaptureRegion(100, 100, 500, 400));
    g_region = {};
    g_markerRect = {};
    g_markersParked = true;
    panel = std::make_unique<MainDlg>();
    ASSERT_TRUE(panel->CreateModeless(nullptr));
    ASSERT_EQ(g_panel, panel.get());
    g_settings.autoWnd = 0;
  }
  void TearDown() override {
    panel.reset();  // the markers and frame windows go with it
    g_panel = nullptr;
    g_statusLine = nullptr;
    CloseRegionFrame();
    CloseFrameEdges();
    // A test that pressed Get Window leaves a pick and its instructions behind.
    ClosePickerWindow();
    CloseInstructions();
    g_pickerActive = g_pickerPressed = g_markerDrag = false;
  }

  HWND hwnd() const { return panel->hwnd(); }
  std::string Status() const { return WindowText(panel->statusLine()); }
  HBITMAP ImageOf(PanelImage c) const {
    return reinterpret_cast<HBITMAP>(
        SendMessageA(panel->image(c), STM_GETIMAGE, IMAGE_BITMAP, 0));
  }
  void Click(int x, int y) {
    SendMessageA(hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, At(x, y));
    SendMessageA(hwnd(), WM_LBUTTONUP, 0, At(x, y));
  }
  void FirstTick() { SendMessageA(hwnd(), WM_TIMER, 1, 0); }
  // The markers out on the screen at the region's corners.
  void ShowMarkers() {
    FirstTick();
    Click(60, 60);
    ASSERT_NE(LeftMarkerWindow(), nullptr);
  }

  TempFolder folder;
  MessageRecorder messages;
  WindowStandIn meter{proto::kTitleMeter};  // the first tick finds a meter running
  std::unique_ptr<MainDlg> panel;
};

TEST_F(Panel, SetUpShowsTheSkinnedPanelWithItsRegion) {
  char title[32] = {};
  GetWindowTextA(hwnd(), title, sizeof title);
  EXPECT_STREQ(title, "Tavlo");
  EXPECT_STREQ(g_panelTitle, "Tavlo");
  EXPECT_EQ(Status(), "Ready (100,100,500,400)");
  EXPECT_EQ(g_statusLine, panel->statusLine());
  EXPECT_TRUE(messages.shown.empty());

  // 333 x 163 at the desktop's lower right, measured from the template's own size.
  Dialog bare(IDD_PANEL);
  ASSERT_TRUE(bare.CreateModeless(nullptr));
  RECT c;
  GetClientRect(bare.hwnd(), &c);
  RECT d = WindowRectOf(GetDesktopWindow());
  PixelPoint at = PanelStartPosition({d.left, d.top, d.right, d.bottom}, c.right, c.bottom);
  RECT r = WindowRectOf(hwnd());
  EXPECT_EQ(r.left, at.x);
  EXPECT_EQ(r.top, at.y);
  EXPECT_EQ(r.right - r.left, kPanelWidth);
  EXPECT_EQ(r.bottom - r.top, kPanelHeight);

  // Every picture button shows its first image; the slider runs from 0 to 100.
  for (auto [control, image] : {std::pair{PanelImage::kShowMarkers, SkinImage::kShowMarkers},
                                {PanelImage::kRecord, SkinImage::kRecord},
                                {PanelImage::kPlayPause, SkinImage::kPlay1},
                                {PanelImage::kExit, SkinImage::kExit}})
    EXPECT_EQ(ImageOf(control), SkinBitmap(image));
  EXPECT_EQ(SendMessageA(panel->slider(), TBM_GETRANGEMAX, 0, 0), 100);
  EXPECT_EQ(SendMessageA(panel->slider(), TBM_GETRANGEMIN, 0, 0), 0);
}

TEST_F(Panel, UnreadableRegionStopsTheSetUpWithItsMessage) {
  panel.reset();
  g_panel = nullptr;
  ASSERT_TRUE(StoreCaptureValues({{"Left", 5}}));  // the key exists, but not every value

  MainDlg broken;
  ASSERT_TRUE(broken.CreateModeless(nullptr));
  EXPECT_EQ(messages.Texts(),
            std::vector<std::string>{"Cannot read screen coordinates in the registry. Cannot continue"});
  EXPECT_EQ(g_panel, nullptr);  // no skin, no controls, no timer
  EXPECT_EQ(broken.statusLine(), nullptr);
  EXPECT_EQ(GetWindow(broken.hwnd(), GW_CHILD), nullptr);
  EXPECT_FALSE(KillTimer(broken.hwnd(), 1));
  // A press where the Settings button would be does not start the timer either.
  SendMessageA(broken.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, At(280, 50));
  EXPECT_FALSE(KillTimer(broken.hwnd(), 1));
}

// Reads a pixel of the panel's client area.
COLORREF PixelOf(HWND w, int x, int y) {
  HDC dc = GetDC(w);
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(w, dc);
  return c;
}

TEST_F(Panel, LevelReportsDrawBothMeters) {
  const UINT update = RegisterWindowMessageA(proto::kMsgUpdateLevels);
  const COLORREF green = RGB(141, 198, 62), white = RGB(255, 255, 255), black = RGB(0, 0, 0);
  // Left 78 (bar 60, capped), right 77 (bar 59).
  EXPECT_EQ(SendMessageA(hwnd(), update, 78, 77), 1);
  const int x = 193, y = 38, xr = 193 + 14;
  EXPECT_EQ(PixelOf(hwnd(), x, y + 30), black);            // outline
  EXPECT_EQ(PixelOf(hwnd(), x + 12, y + 30), black);
  EXPECT_EQ(PixelOf(hwnd(), x + 6, y + 30), green);        // bar
  EXPECT_EQ(PixelOf(hwnd(), x + 6, y - 60 + 63), black);   // top mark of 60
  EXPECT_EQ(PixelOf(hwnd(), xr + 6, y - 59 + 63), black);  // top mark of 59
  EXPECT_EQ(PixelOf(hwnd(), xr + 6, y - 60 + 63), green);  // one pixel higher: bar, not mark
  // Level 0: the column is cleared to white, with a green foot and the mark at y + 63.
  EXPECT_EQ(SendMessageA(hwnd(), update, 0, 0), 1);
  EXPECT_EQ(PixelOf(hwnd(), x + 6, y + 30), white);
  EXPECT_EQ(PixelOf(hwnd(), x + 6, y + 63), black);
  EXPECT_EQ(PixelOf(hwnd(), x + 6, y + 65), green);
}

TEST_F(Panel, MeterProgramSetsTheSlider) {
  const UINT tavlo = RegisterWindowMessageA(proto::kMsgTavlo);
  EXPECT_EQ(SendMessageA(hwnd(), tavlo, 1, 37), 1);
  EXPECT_EQ(SliderPos(panel->slider()), 37);
  EXPECT_EQ(SendMessageA(hwnd(), tavlo, 2, 80), 1);  // any other command: nothing
  EXPECT_EQ(SliderPos(panel->slider()), 37);
}

TEST_F(Panel, ButtonImagesOnRelease) {
  Click(320, 150);  // Help stays highlighted
  EXPECT_EQ(ImageOf(PanelImage::kHelp), SkinBitmap(SkinImage::kHelpOn));
  Click(260, 50);   // Settings: highlighted for a moment, then back
  EXPECT_EQ(ImageOf(PanelImage::kSettings), SkinBitmap(SkinImage::kSettings));
  Click(160, 130);  // View
  EXPECT_EQ(ImageOf(PanelImage::kView), SkinBitmap(SkinImage::kView));
  Click(260, 90);   // Get Window: highlighted until the markers are parked (next press)
  EXPECT_EQ(ImageOf(PanelImage::kGetWindow), SkinBitmap(SkinImage::kGetWindowOn));
  SendMessageA(hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, At(100, 150));
  SendMessageA(hwnd(), WM_LBUTTONUP, 0, At(100, 150));
  EXPECT_EQ(ImageOf(PanelImage::kGetWindow), SkinBitmap(SkinImage::kGetWindow));
  const RECT w = WindowRectOf(hwnd());
  EXPECT_EQ(panel->pickerStart().x, w.left + 260);
  EXPECT_EQ(panel->pickerStart().y, w.top + 90);
}

// The picker's release handlers wait; whatever happens meanwhile, a pick ends with its window
// gone and the panel ready for the next one.
TEST_F(Panel, PickEndsCleanlyWhenCancelledDuringItsWaitOrWhenNothingIsPicked) {
  FirstTick();
  Click(260, 90);  // Get Window: the hidden picker takes the mouse
  HWND picker = PickerWindow();
  ASSERT_NE(picker, nullptr);
  EXPECT_FALSE(IsWindowVisible(picker));
  EXPECT_TRUE(g_pickerActive);
  // Released where it stands, over the panel: the cancel waits 200 ms, during which a press on
  // the panel closes the picker.
  PostMessageA(hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, At(100, 150));
  PostMessageA(hwnd(), WM_LBUTTONUP, 0, At(100, 150));
  SendMessageA(picker, WM_LBUTTONUP, 0, At(0, 0));
  EXPECT_FALSE(IsWindow(picker));
  EXPECT_EQ(PickerWindow(), nullptr);
  EXPECT_FALSE(g_pickerActive);
  EXPECT_EQ(ImageOf(PanelImage::kGetWindow), SkinBitmap(SkinImage::kGetWindow));

  // Released away from the panel where no other program's window is: nothing is committed,
  // a topmost window stays topmost, and the picker goes.
  HWND topmost = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, "STATIC", "Clock",
                                 WS_POPUP | WS_VISIBLE, 0, 0, 40, 20, nullptr, nullptr, nullptr,
                                 nullptr);
  g_markerRect = {10, 10, 300, 200};  // left by earlier editing: not this pick's choice
  Click(260, 90);
  picker = PickerWindow();
  ASSERT_NE(picker, nullptr);
  RECT p = WindowRectOf(picker);
  SendMessageA(picker, WM_MOUSEMOVE, 0, At(5 - p.left, 5 - p.top));  // the pointer at (5, 5)
  p = WindowRectOf(picker);
  SendMessageA(picker, WM_LBUTTONUP, 0, At(5 - p.left, 5 - p.top));
  EXPECT_FALSE(IsWindow(picker));
  EXPECT_FALSE(g_pickerActive);
  EXPECT_EQ(g_settings.autoWnd, 1);
  EXPECT_EQ(StoredCaptureValue("Left"), 100u);
  EXPECT_EQ(StoredCaptureValue("Bottom"), 400u);
  EXPECT_TRUE(GetWindowLongA(topmost, GWL_EXSTYLE) & WS_EX_TOPMOST);
  DestroyWindow(topmost);
}

TEST_F(Panel, PressOnTheMinimizeBoundDragsThePanel) {
  const RECT before = WindowRectOf(hwnd());
  SendMessageA(hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, At(285, 15));  // x = 285 is not Minimize
  SendMessageA(hwnd(), WM_MOUSEMOVE, MK_LBUTTON, At(285 - 40, 15 + 25));
  SendMessageA(hwnd(), WM_LBUTTONUP, 0, At(285, 15));
  const RECT after = WindowRectOf(hwnd());
  EXPECT_EQ(after.left - before.left, -40);
  EXPECT_EQ(after.top - before.top, 25);
  EXPECT_EQ(ImageOf(PanelImage::kMinimize), SkinBitmap(SkinImage::kMinimize));
}

TEST_F(Panel, RelayWindowStaysDockedAboveThePanel) {
  HWND relay = CreateWindowExA(0, "STATIC", proto::kTitleRelay, WS_POPUP | WS_VISIBLE, 0, 0, 200,
                               50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(relay, nullptr);
  SetWindowPos(hwnd(), nullptr, 300, 400, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_EQ(WindowRectOf(relay).left, 0);  // only with the Zozedavir Izevi Dazova option on
  g_settings.audioTrell = 1;
  SetWindowPos(hwnd(), nullptr, 320, 500, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  const RECT r = WindowRectOf(relay);
  EXPECT_EQ(r.left, 320);
  EXPECT_EQ(r.top, 500 - 50);
  EXPECT_EQ(r.right - r.left, 200);
  EXPECT_EQ(r.bottom - r.top, 50);
  g_settings.audioTrell = 0;
  DestroyWindow(relay);
}

// An HDROP as the shell makes it: DROPFILES followed by the double-zero-terminated names.
HGLOBAL MakeDrop(const void* names, size_t size, bool wide = false) {
  HGLOBAL h = GlobalAlloc(GHND, sizeof(DROPFILES) + size);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(h));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = wide;
  memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), names, size);
  GlobalUnlock(h);
  return h;
}

TEST_F(Panel, DroppedFileBecomesTheCurrentFile) {
  const char two[] = "C:\\clips\\first.avi\0D:\\second.avi\0";
  SendMessageA(hwnd(), WM_DROPFILES, WPARAM(MakeDrop(two, sizeof two)), 0);
  EXPECT_STREQ(g_currentFile.ansi, "C:\\clips\\first.avi");
  EXPECT_EQ(Status(), "Play: first.avi");

  // No backslash after the first character: the status stays, the file is still taken.
  const char bare[] = "\\lead.avi\0";
  SendMessageA(hwnd(), WM_DROPFILES, WPARAM(MakeDrop(bare, sizeof bare)), 0);
  EXPECT_STREQ(g_currentFile.ansi, "\\lead.avi");
  EXPECT_EQ(Status(), "Play: first.avi");

  // A name outside the ANSI code page stays whole in the path the player opens.
  const wchar_t cyrillic[] = L"C:\\clips\\\u0417\u0430\u043f\u0438\u0441\u044c.avi\0";
  SendMessageA(hwnd(), WM_DROPFILES, WPARAM(MakeDrop(cyrillic, sizeof cyrillic, true)), 0);
  EXPECT_STREQ(g_currentFile.wide, cyrillic);
  EXPECT_EQ(std::string(g_currentFile.ansi).rfind("C:\\clips\\", 0), 0u);
  EXPECT_EQ(Status(), std::string("Play: ") + g_currentFile.name);
}

TEST_F(Panel, FirstTickPutsBlinkingMarkersOnThePanel) {
  EXPECT_EQ(LeftMarkerWindow(), nullptr);
  FirstTick();
  HWND left = LeftMarkerWindow(), right = RightMarkerWindow();
  ASSERT_NE(left, nullptr);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(GetWindow(left, GW_OWNER), hwnd());
  const RECT p = WindowRectOf(hwnd()), l = WindowRectOf(left), r = WindowRectOf(right);
  EXPECT_EQ(l.left - p.left, 22);
  EXPECT_EQ(l.top - p.top, 54);
  EXPECT_EQ(r.left - p.left, 55);
  EXPECT_EQ(r.top - p.top, 54);
  EXPECT_EQ(l.right - l.left, 12);
  EXPECT_EQ(l.bottom - l.top, 12);
  // A second tick does not run the start-up again.
  FirstTick();
  EXPECT_EQ(LeftMarkerWindow(), left);

  HWND image = GetDlgItem(left, IDC_LEFT_MARKER_IMAGE);
  const LRESULT shown = SendMessageA(image, STM_GETIMAGE, IMAGE_BITMAP, 0);
  SendMessageA(left, WM_TIMER, 1, 0);
  const LRESULT blank = SendMessageA(image, STM_GETIMAGE, IMAGE_BITMAP, 0);
  EXPECT_NE(blank, shown);
  SendMessageA(left, WM_TIMER, 1, 0);
  EXPECT_EQ(SendMessageA(image, STM_GETIMAGE, IMAGE_BITMAP, 0), shown);
}

TEST_F(Panel, ShowToggleTakesTheMarkersToTheRegionAndHome) {
  ShowMarkers();
  EXPECT_FALSE(g_markersParked);
  const RECT l = WindowRectOf(LeftMarkerWindow()), r = WindowRectOf(RightMarkerWindow());
  EXPECT_EQ(l.left, 88);
  EXPECT_EQ(l.top, 88);
  EXPECT_EQ(r.left, 500);
  EXPECT_EQ(r.top, 400);
  EXPECT_TRUE(GetWindowLongA(LeftMarkerWindow(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(ImageOf(PanelImage::kShowMarkers), SkinBitmap(SkinImage::kHome));
  HWND frame = RegionFrameWindow();
  ASSERT_NE(frame, nullptr);
  const RECT f = WindowRectOf(frame);
  EXPECT_EQ(f.left, 100);
  EXPECT_EQ(f.top, 100);
  EXPECT_EQ(f.right, 500);
  EXPECT_EQ(f.bottom, 400);
  EXPECT_TRUE(GetWindowLongA(frame, GWL_EXSTYLE) & WS_EX_TOPMOST);
  // The instructions, once per run, above the panel.
  HWND info = InstructionsWindow();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(WindowRectOf(info).bottom, WindowRectOf(hwnd()).top);
  char text[200] = {};
  GetDlgItemTextA(info, IDC_INSTRUCTION_TEXT, text, sizeof text);
  EXPECT_STREQ(text,
               "Move the left marker then the right marker to the upper/lower corners of the "
               "window you'd like to capture.");

  Click(60, 60);  // home again
  EXPECT_TRUE(g_markersParked);
  EXPECT_EQ(RegionFrameWindow(), nullptr);
  EXPECT_EQ(InstructionsWindow(), nullptr);
  EXPECT_EQ(ImageOf(PanelImage::kShowMarkers), SkinBitmap(SkinImage::kShowMarkers));
  EXPECT_EQ(WindowRectOf(LeftMarkerWindow()).left - WindowRectOf(hwnd()).left, 22);
  Click(60, 60);  // out again: the marker text is not shown a second time
  EXPECT_EQ(InstructionsWindow(), nullptr);
}

TEST_F(Panel, PressOnThePanelParksOutMarkersWithoutChangingTheLabel) {
  ShowMarkers();
  SendMessageA(hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, At(200, 20));
  SendMessageA(hwnd(), WM_LBUTTONUP, 0, At(200, 20));
  EXPECT_EQ(WindowRectOf(LeftMarkerWindow()).left - WindowRectOf(hwnd()).left, 22);
  EXPECT_EQ(ImageOf(PanelImage::kShowMarkers), SkinBitmap(SkinImage::kHome));
}

TEST_F(Panel, WhilePausedTheToggleRunsWithoutParkingTheMarkers) {
  ShowMarkers();
  g_recording.life.SegmentsKept();
  Click(60, 60);  // home: the markers stay where they are, the rest of the toggle runs
  EXPECT_TRUE(g_markersParked);
  EXPECT_EQ(ImageOf(PanelImage::kShowMarkers), SkinBitmap(SkinImage::kShowMarkers));
  EXPECT_EQ(WindowRectOf(LeftMarkerWindow()).left, 88);
  EXPECT_EQ(RegionFrameWindow(), nullptr);
  g_recording.life.SegmentGone();
}

// Drags a marker by posting what the mouse sends: press at the grab point, a move that puts the
// marker's top-left at `to`, release.
void DragMarkerTo(HWND marker, POINT to, const char* statusWhileDragging = nullptr,
                  std::string* seen = nullptr) {
  const POINT grab = {5, 5};
  SendMessageA(marker, WM_LBUTTONDOWN, MK_LBUTTON, At(grab.x, grab.y));
  const RECT m = WindowRectOf(marker);
  SendMessageA(marker, WM_MOUSEMOVE, MK_LBUTTON,
               At(grab.x + to.x - m.left, grab.y + to.y - m.top));
  if (seen && g_statusLine) *seen = WindowText(g_statusLine);
  (void)statusWhileDragging;
  const RECT n = WindowRectOf(marker);
  SendMessageA(marker, WM_LBUTTONUP, 0, At(grab.x + to.x - n.left, grab.y + to.y - n.top));
}

TEST_F(Panel, LeftMarkerDragCommitsTheSnappedRegion) {
  ShowMarkers();
  std::string whileDragging;
  DragMarkerTo(LeftMarkerWindow(), {188, 138}, nullptr, &whileDragging);
  EXPECT_EQ(whileDragging, "200,150,500,400");
  EXPECT_EQ(Status(), "200,150,500,400");
  EXPECT_EQ(StoredCaptureValue("Left"), 200u);
  EXPECT_EQ(StoredCaptureValue("Top"), 150u);
  EXPECT_EQ(StoredCaptureValue("Right"), 496u);
  EXPECT_EQ(StoredCaptureValue("Bottom"), 398u);
  EXPECT_EQ(g_region.xRight, 496);
  // The frame outlines the marker rectangle again.
  ASSERT_NE(RegionFrameWindow(), nullptr);
  EXPECT_EQ(WindowRectOf(RegionFrameWindow()).left, 200);
  EXPECT_EQ(WindowRectOf(RegionFrameWindow()).right, 500);
}

TEST_F(Panel, RightMarkerReleaseShowsTheRectangleInParentheses) {
  ShowMarkers();
  std::string whileDragging;
  DragMarkerTo(RightMarkerWindow(), {300, 250}, nullptr, &whileDragging);
  EXPECT_EQ(whileDragging, "100,100,300,250");
  EXPECT_EQ(Status(), "(100,100,300,250)");
  EXPECT_EQ(StoredCaptureValue("Right"), 300u);
  EXPECT_EQ(StoredCaptureValue("Bottom"), 244u);  // height 150 snapped to 144
}

TEST_F(Panel, MarkersKeepTheirDistanceUnlessAWindowWasPicked) {
  ShowMarkers();
  DragMarkerTo(LeftMarkerWindow(), {495 - 12, 300});  // corner 5 pixels from the right marker's
  EXPECT_EQ(WindowRectOf(LeftMarkerWindow()).left, 88);
  EXPECT_EQ(StoredCaptureValue("Left"), 100u);
  g_settings.autoWnd = 1;
  DragMarkerTo(LeftMarkerWindow(), {495 - 12, 300});
  EXPECT_EQ(WindowRectOf(LeftMarkerWindow()).left, 483);
  EXPECT_EQ(g_markerRect.left, 495);
}

TEST_F(Panel, ClickOnTheFrameOrEnterClosesItAndCommits) {
  ShowMarkers();
  ASSERT_NE(RegionFrameWindow(), nullptr);
  g_markerRect = {120, 130, 520, 430};  // as a drag leaves it
  SendMessageA(RegionFrameWindow(), WM_LBUTTONUP, 0, At(10, 10));
  EXPECT_EQ(RegionFrameWindow(), nullptr);
  EXPECT_EQ(StoredCaptureValue("Left"), 120u);
  EXPECT_EQ(StoredCaptureValue("Bottom"), 426u);  // height 300 snapped to 296

  Click(60, 60);
  Click(60, 60);  // out again, with a new frame
  ASSERT_NE(RegionFrameWindow(), nullptr);
  g_markerRect = {140, 150, 540, 450};
  SendMessageA(hwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);  // Enter
  EXPECT_EQ(RegionFrameWindow(), nullptr);
  EXPECT_EQ(StoredCaptureValue("Left"), 140u);
}

TEST_F(Panel, FrameEdgesOutlineTheRectangleAndCloseWithoutCommitting) {
  FirstTick();
  g_markerRect = {100, 100, 500, 400};
  CreateFrameEdges();
  const RECT want[4] = {{100, 100, 104, 400}, {496, 100, 500, 400}, {100, 100, 500, 104},
                        {100, 396, 500, 400}};
  for (int i = 0; i < 4; ++i) {
    HWND edge = FrameEdgeWindow(i);
    ASSERT_NE(edge, nullptr) << i;
    const RECT r = WindowRectOf(edge);
    EXPECT_TRUE(EqualRect(&r, &want[i])) << i;
    EXPECT_TRUE(GetWindowLongA(edge, GWL_EXSTYLE) & WS_EX_TOPMOST);
  }
  g_markerRect = {0, 0, 64, 64};
  CloseFrameEdges();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(FrameEdgeWindow(i), nullptr);
  EXPECT_EQ(StoredCaptureValue("Right"), 500u);  // nothing committed
}

}  // namespace
