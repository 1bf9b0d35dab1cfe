/*
 * Runs the recorder's skinned main panel as a dialog. Set-up reads the capture region, loads the
 * skin, builds the picture controls, status line and volume slider, places the panel and starts a
 * one-second timer. That timer drives everything after: its first tick runs the deferred start-up,
 * a pending refresh takes a whole tick of its own, and every other tick goes to the recording
 * tick. Mouse presses and releases are mapped to panel areas by PanelAreaAt and passed on to the
 * recorder's services, while a press outside every area drags the panel. g_panel publishes the
 * dialog to the free functions at the end, which do nothing while it is null.
 */
#include "recorder/app/main_dlg.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <cstdio>

#include "protocol/names.h"
#include "recorder/app/level_meters.h"
#include "recorder/app/main_frame.h"
#include "recorder/app/panel_for_recording.h"
#include "recorder/app/shut_down.h"
#include "recorder/app/status_line.h"
#include "recorder/audio/audio_test.h"
#include "recorder/audio/level_meter.h"
#include "recorder/audio/output_volume.h"
#include "recorder/audio/uad_flag.h"
#include "recorder/engine/capture_source_config.h"
#include "recorder/engine/recording_control.h"
#include "recorder/engine/recording_state.h"
#include "recorder/engine/recording_tick.h"
#include "recorder/library/play1_dlg.h"
#include "recorder/library/view_dlg.h"
#include "recorder/region/corner_markers.h"
#include "recorder/region/region_services.h"
#include "recorder/region/region_state.h"
#include "recorder/region/window_picker.h"
#include "recorder/resources/resource_ids.h"
#include "recorder/settings/settings_dialog.h"
#include "recorder/settings/settings_file.h"
#include "recorder/update/help_links.h"
#include "recorder/update/update_check.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "ui/find_window.h"
#include "ui/message_box.h"
#include "ui/pump_wait.h"

// Set only once SetUp has read the region; until then the service functions below treat the panel
// as absent.
MainDlg* g_panel = nullptr;
// The ANSI title, copied with lstrcpynA and so cut to 31 characters plus the terminator.
char g_panelTitle[32] = "";

namespace {

const UINT_PTR kPanelTimer = 1;
// One tick per second; the same id and period are used wherever the timer is started again.
const UINT kPanelTickMs = 1000;
const int kSliderId = 115;
const int kBackgroundId = 109;
// Equal to the ids given to the minimise and exit picture controls in kImages.
const int kMinimizeCommand = 111;
const int kExitCommand = 112;

// Colours of the skin under the controls that paint their own background.
const COLORREF kLcd = RGB(0x0f, 0x1d, 0x26);
const COLORREF kLcdText = RGB(0x9f, 0xe3, 0xff);
const COLORREF kTray = RGB(0x2b, 0x31, 0x3c);

// The picture buttons in the order they are created, with their rectangles and first images.
struct ImageSpec {
  PanelImage control;
  int id;
  RECT rect;
  SkinImage image;
};
const ImageSpec kImages[] = {
    {PanelImage::kShowMarkers, 116, {20, 80, 125, 97}, SkinImage::kShowMarkers},
    {PanelImage::kSettings, 124, {235, 41, 317, 66}, SkinImage::kSettings},
    {PanelImage::kGetWindow, 114, {235, 78, 317, 103}, SkinImage::kGetWindow},
    {PanelImage::kHelp, 114, {312, 142, 327, 157}, SkinImage::kHelp},
    {PanelImage::kRecord, 117, {8, 111, 53, 158}, SkinImage::kRecord},
    {PanelImage::kPlayPause, 123, {78, 111, 123, 158}, SkinImage::kPlay1},
    {PanelImage::kView, 123, {148, 111, 193, 158}, SkinImage::kView},
    {PanelImage::kMinimize, 111, {285, 7, 306, 28}, SkinImage::kMinimize},
    {PanelImage::kExit, 112, {307, 7, 328, 28}, SkinImage::kExit},
};

// Slider colours, used only by DrawSliderPart.
const COLORREF kChannel = RGB(0x15, 0x19, 0x20);
const COLORREF kChannelFill = RGB(0x3c, 0xb8, 0xea);
const COLORREF kThumb = RGB(0xe9, 0xed, 0xf3);
const COLORREF kThumbEdge = RGB(0x10, 0x13, 0x18);

// FillRect does not select the brush into the DC, so it can be deleted right after.
void Fill(HDC dc, RECT r, COLORREF color) {
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// The volume slider in the skin's colours: a thin channel, lit up to the thumb, and a small
// light thumb. The system draws nothing of its own.
LRESULT DrawSliderPart(HWND slider, const NMCUSTOMDRAW& cd) {
  // Asking for item notifications at prepaint makes the trackbar send the per-part ITEMPREPAINT
  // stages handled below; every other stage is left to the default.
  if (cd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  if (cd.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
  RECT thumb = {};
  // Read first because both the lit part of the channel and the drawn thumb are centred on it.
  SendMessageA(slider, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
  switch (cd.dwItemSpec) {
    case TBCD_CHANNEL: {
      RECT client = {};
      GetClientRect(slider, &client);
      Fill(cd.hdc, client, kTray);
      // A three-pixel channel around the vertical middle; e.g. a client height of 9 gives mid 4
      // and rows 3 to 5.
      const int mid = (client.top + client.bottom) / 2;
      RECT channel = {cd.rc.left, mid - 1, cd.rc.right, mid + 2};
      Fill(cd.hdc, channel, kChannel);
      RECT lit = channel;
      // Lit from the channel's left edge to the thumb's centre, so it grows with the slider value.
      lit.right = (thumb.left + thumb.right) / 2;
      Fill(cd.hdc, lit, kChannelFill);
      return CDRF_SKIPDEFAULT;
    }
    case TBCD_THUMB: {
      // A thumb the height of the slider, whatever length the system gives it.
      RECT client = {};
      GetClientRect(slider, &client);
      const int cx = (thumb.left + thumb.right) / 2;
      // Seven pixels wide around cx and as tall as the client; e.g. a system thumb from 40 to 51
      // gives cx 45 and a face from 42 to 49.
      thumb = {cx - 3, client.top, cx + 4, client.bottom};
      HBRUSH face = CreateSolidBrush(kThumb);
      HPEN edge = CreatePen(PS_SOLID, 1, kThumbEdge);
      HGDIOBJ oldBrush = SelectObject(cd.hdc, face);
      HGDIOBJ oldPen = SelectObject(cd.hdc, edge);
      RoundRect(cd.hdc, thumb.left, thumb.top, thumb.right, thumb.bottom, 3, 3);
      // The old brush and pen go back in before the new ones are deleted, so neither is deleted
      // while still selected.
      SelectObject(cd.hdc, oldBrush);
      SelectObject(cd.hdc, oldPen);
      DeleteObject(face);
      DeleteObject(edge);
      return CDRF_SKIPDEFAULT;
    }
    default:  // no tick marks
      return CDRF_SKIPDEFAULT;
  }
}

// The slider keeps the keyboard focus but draws no dotted focus rectangle on the skin: it is not
// told that it has the focus (keys still reach it).
LRESULT CALLBACK SliderWithoutFocusMark(HWND w, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                        DWORD_PTR) {
  // Returning 0 without DefSubclassProc keeps the trackbar's own handler from seeing the message;
  // every other message passes through unchanged.
  if (msg == WM_SETFOCUS) return 0;
  return DefSubclassProc(w, msg, wp, lp);
}

// Minimised as from its taskbar button, so that the windows it owns hide with it and come back
// when it is restored.
void MinimizeFrame() {
  if (g_mainFrame) SendMessageA(g_mainFrame, WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

bool IsVersion60() {
  OSVERSIONINFOA v = {};
  v.dwOSVersionInfoSize = sizeof v;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!GetVersionExA(&v)) return false;
#pragma GCC diagnostic pop
  // True only for a reported version of exactly 6.0; a failing call counts as false.
  return v.dwMajorVersion == 6 && v.dwMinorVersion == 0;
}

}  // namespace

MainDlg::MainDlg() : Dialog(IDD_PANEL) {}

// FALSE tells the dialog manager not to set a default focus, so the focus SetUp chose stays.
BOOL MainDlg::OnInitDialog() {
  SetUp();
  // The focus has been given to the volume slider (or the set-up stopped early).
  return FALSE;
}

bool MainDlg::SetUp() {
  // Read once and offered to the rest of the recorder through PanelVersion60.
  version60_ = IsVersion60();
  LoadSettings();

  // The capture region, kept between runs in the capture source's configuration.
  if (!ReadConfiguration()) {
    // A failed first read prepares the configuration once and reads again; either failure ends
    // set-up with setUpDone_ still false.
    if (!PrepareConfiguration()) {
      ShowMessage("Cannot setup the registry for screen capture. Cannot continue");
      return false;
    }
    if (!ReadConfiguration()) {
      ShowMessage("Cannot read screen coordinates in the registry. Cannot continue");
      return false;
    }
  }
  // Published only after the region is known, so an early return leaves the service functions
  // seeing no panel.
  g_panel = this;
  TellRecordingsToThePanel();

  LoadSkin();
  CreateSkinControls();

  RECT client = {};
  GetClientRect(hwnd(), &client);  // the template's size, before the skin's
  g_desktopWindow = GetDesktopWindow();
  GetWindowRect(g_desktopWindow, &g_desktopRect);
  // The start position uses the template's client size, while the window is then sized to the
  // skin's kPanelWidth by kPanelHeight.
  const PixelPoint at = PanelStartPosition(
      {g_desktopRect.left, g_desktopRect.top, g_desktopRect.right, g_desktopRect.bottom},
      client.right, client.bottom);
  SetWindowPos(hwnd(), g_settings.onTop ? HWND_TOPMOST : HWND_TOP, at.x, at.y, kPanelWidth,
               kPanelHeight, 0);

  // Set wide and also kept in g_panelTitle; other programs find the panel by this title.
  SetWindowTextW(hwnd(), proto::kTitlePanelW);
  lstrcpynA(g_panelTitle, proto::kTitlePanel, sizeof g_panelTitle);

  CreateStatusAndSlider();
  // Run after the status line and slider exist, so the background ends up under them too.
  BackgroundToBottom();

  char ready[96];
  snprintf(ready, sizeof ready, "Ready (%d,%d,%d,%d)", int(g_region.xLeft), int(g_region.yTop),
           int(g_region.xRight), int(g_region.yBottom));
  SetForegroundWindow(hwnd());
  SetStatusText(ready);
  SetFocus(slider_);

  // Started only after every step above succeeded; its first tick runs DeferredStartUp.
  SetTimer(hwnd(), kPanelTimer, kPanelTickMs, nullptr);
  DragAcceptFiles(hwnd(), TRUE);
  // Lets ShowPanel restart the timer later; a panel that returned early never gets one.
  setUpDone_ = true;
  return true;
}

void MainDlg::CreateSkinControls() {
  // Covers the whole panel with the base image; created first, and pushed down again by
  // BackgroundToBottom.
  background_ = CreateImageControl(hwnd(), kBackgroundId, RECT{0, 0, kPanelWidth, kPanelHeight},
                                   SkinBitmap(SkinImage::kBase));
  // The background lies under every other control and never paints over them.
  if (background_)
    SetWindowLongPtrA(background_, GWL_STYLE,
                      GetWindowLongPtrA(background_, GWL_STYLE) | WS_CLIPSIBLINGS);
  // Each control is stored at its PanelImage index; a failed creation stores null, which
  // SetImageOf treats as absent.
  for (const ImageSpec& s : kImages)
    images_[int(s.control)] = CreateImageControl(hwnd(), s.id, s.rect, SkinBitmap(s.image));
}

void MainDlg::CreateStatusAndSlider() {
  // An edit control from (123,9) to (278,24) in the panel's client area; its colours come from
  // WM_CTLCOLOREDIT below.
  status_ = CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 123, 9,
                            278 - 123, 24 - 9, hwnd(),
                            reinterpret_cast<HMENU>(INT_PTR(IDC_STATUS_LINE)), AppInstance(),
                            nullptr);
  statusFont_ = CreateFontA(14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                            OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            DEFAULT_PITCH | FF_SWISS, "Arial");
  // The font is only set when both exist; statusFont_ keeps the font after the message has handed
  // it to the control.
  if (status_ && statusFont_) SendMessageA(status_, WM_SETFONT, WPARAM(statusFont_), TRUE);
  g_statusLine = status_;

  // A trackbar without tick marks from (232,121) to (326,130); custom drawing through WM_NOTIFY
  // replaces its whole look.
  slider_ = CreateWindowExA(0, TRACKBAR_CLASSA, "",
                            WS_CHILD | WS_VISIBLE | TBS_HORZ | TBS_NOTICKS | TBS_TOOLTIPS, 232,
                            121, 326 - 232, 130 - 121, hwnd(),
                            reinterpret_cast<HMENU>(INT_PTR(kSliderId)), AppInstance(), nullptr);
  if (slider_) {
    SliderSetRange(slider_, 0, 100);
    // Subclass id 1 with no reference data; SliderWithoutFocusMark uses neither.
    SetWindowSubclass(slider_, SliderWithoutFocusMark, 1, 0);
  }
  // Both brushes are handed back from the colour messages, so they must live as long as the
  // controls do.
  lcdBrush_ = CreateSolidBrush(kLcd);
  trayBrush_ = CreateSolidBrush(kTray);
}

void MainDlg::BackgroundToBottom() {
  // SWP_NOREDRAW avoids a repaint on each call, since this also runs for every child created
  // later.
  if (background_)
    SetWindowPos(background_, HWND_BOTTOM, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
}

// False when the control was never created, so callers can tell the image did not change.
bool MainDlg::SetImageOf(PanelImage control, SkinImage image) {
  HWND w = images_[int(control)];
  if (!w) return false;
  SetImage(w, SkinBitmap(image));
  return true;
}

void MainDlg::Repaint() {
  // Repaints the panel and every control before returning.
  RedrawWindow(hwnd(), nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void MainDlg::ShowPanel() {
  // Makes the next tick a refresh tick instead of a recording tick.
  refreshPending_ = true;
  // A panel whose set-up stopped early stays without its timer, so the deferred start-up never
  // runs on a region that could not be read.
  if (setUpDone_) SetTimer(hwnd(), kPanelTimer, kPanelTickMs, nullptr);
  // The frame first, so that the panel ends up the active window and keeps the keyboard.
  if (g_mainFrame) ShowWindow(g_mainFrame, SW_SHOWNORMAL);
  ShowWindow(hwnd(), SW_SHOWNORMAL);
}

// ---- messages ---------------------------------------------------------------------------------

bool MainDlg::OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result) {
  // Registered on the first message and cached; the same name yields the same number in every
  // process, which is how the meter program reaches the panel.
  if (!msgUpdateLevels_) {
    msgUpdateLevels_ = RegisterWindowMessageA(proto::kMsgUpdateLevels);
    msgTavlo_ = RegisterWindowMessageA(proto::kMsgTavlo);
  }
  // The second test keeps a failed registration, which returns 0, from matching message 0.
  if (msg == msgUpdateLevels_ && msg) {
    LevelReport(int(wp), int(lp));
    // The sender's reply goes through DWLP_MSGRESULT, since a dialog procedure's return value only
    // says whether the message was handled; the sender gets 1.
    SetWindowLongPtrA(hwnd(), DWLP_MSGRESULT, 1);
    result = TRUE;
    return true;
  }
  if (msg == msgTavlo_ && msg) {
    // Only kPanelSetSlider acts; any other command is still answered with 1.
    if (wp == proto::kPanelSetSlider && slider_) SliderSetPos(slider_, int(lp));
    SetWindowLongPtrA(hwnd(), DWLP_MSGRESULT, 1);
    result = TRUE;
    return true;
  }
  switch (msg) {
    case WM_TIMER:
      // Other timer ids go on to the base dialog.
      if (wp != kPanelTimer) break;
      Tick();
      return true;
    case WM_LBUTTONDOWN:
      Press(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
      return true;
    case WM_LBUTTONUP:
      Release(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
      return true;
    case WM_MOUSEMOVE:
      // dragging_ is set only by a press outside every area, so other moves are ignored.
      if (dragging_) DragTo(GET_X_LPARAM(lp), GET_Y_LPARAM(lp));
      return true;
    case WM_MOVE:
      Moved();
      return true;
    case WM_HSCROLL:
      // Acts only for the volume slider, but every WM_HSCROLL is marked handled.
      if (reinterpret_cast<HWND>(lp) == slider_ && slider_) VolumeSliderMoved(slider_);
      return true;
    case WM_DROPFILES:
      DroppedFiles(wp);
      return true;
    case WM_CLOSE:
      ShutDownRoutine();
      return true;
    case WM_COMMAND:
      if (LOWORD(wp) == kMinimizeCommand) {
        MinimizeFrame();
        return true;
      }
      if (LOWORD(wp) == kExitCommand) {
        ShutDownRoutine();
        return true;
      }
      break;
    case WM_CTLCOLOREDIT:
      // Only the status line gets the LCD colours; other edit controls go on to the default
      // handling.
      if (reinterpret_cast<HWND>(lp) != status_) break;
      SetTextColor(reinterpret_cast<HDC>(wp), kLcdText);
      SetBkColor(reinterpret_cast<HDC>(wp), kLcd);
      result = reinterpret_cast<INT_PTR>(lcdBrush_);
      return true;
    case WM_CTLCOLORSTATIC:
      // The trackbar asks for its background with WM_CTLCOLORSTATIC; the tray brush makes its
      // unpainted parts match the skin.
      if (reinterpret_cast<HWND>(lp) != slider_) break;
      SetBkColor(reinterpret_cast<HDC>(wp), kTray);
      result = reinterpret_cast<INT_PTR>(trayBrush_);
      return true;
    case WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
      // The custom-draw answer goes back through DWLP_MSGRESULT, for the same reason as the
      // registered messages above.
      if (!slider_ || hdr->hwndFrom != slider_ || hdr->code != UINT(NM_CUSTOMDRAW)) break;
      SetWindowLongPtrA(hwnd(), DWLP_MSGRESULT,
                        DrawSliderPart(slider_, *reinterpret_cast<const NMCUSTOMDRAW*>(lp)));
      result = TRUE;
      return true;
    }
    case WM_SHOWWINDOW:
      // Hidden or shown with the main frame: the markers on the panel go and come with it.
      if (lp == SW_PARENTCLOSING || lp == SW_PARENTOPENING)
        ShowOwnedPopups(hwnd(), lp == SW_PARENTOPENING);
      break;
    case WM_PARENTNOTIFY:
      // A control added later (the recording info box) goes above the background too.
      if (LOWORD(wp) == WM_CREATE) BackgroundToBottom();
      break;
  }
  return Dialog::OnMessage(msg, wp, lp, result);
}

// Enter closes the region frame instead of ending the dialog.
void MainDlg::OnOK() { CloseRegionFrame(); }

// Escape runs the same shut-down as the exit button instead of ending the dialog.
void MainDlg::OnCancel() { ShutDownRoutine(); }

// ---- the panel tick ---------------------------------------------------------------------------

void MainDlg::Tick() {
  // DeferredStartUp sets refreshPending_, so the second tick is a refresh and recording ticks
  // start with the third.
  if (!firstTickDone_) {
    DeferredStartUp();
    return;
  }
  if (refreshPending_) {
    refreshPending_ = false;
    // A zero report draws both meters empty and feeds zeros to the audio test detection.
    LevelReport(0, 0);
    if (slider_) ReadOutputVolume(slider_);
    Repaint();
    return;
  }
  RecordingTick();
}

void MainDlg::DeferredStartUp() {
  // Set before the steps below, so a tick dispatched while one of them runs does not start them
  // again.
  firstTickDone_ = true;
  CreateCornerMarkers(hwnd());
  refreshPending_ = true;
  StartMeterAtStartUp();
  // Started without waiting for it or looking whether it runs.
  if (g_settings.audioTrell || g_uadActive) LaunchRelayProgram();
  StartVersionCheck();
  CreateSettingsWindow(hwnd());
}

// ---- level meters -----------------------------------------------------------------------------

void MainDlg::LevelReport(int left, int right) {
  // The audio test sees every report, including the zero report of a refresh tick, before the
  // meters are drawn.
  FeedAudioTestDetection(left, right);
  DrawLevelMeters(hwnd(), left, right);
}

// ---- mouse ------------------------------------------------------------------------------------

void MainDlg::Press(int x, int y) {
  FocusPlayer();
  // Every press parks the corner markers first, whatever area it lands on.
  ParkCornerMarkers();
  CloseFrameEdges();  // also repaints the panel

  const PanelArea area = PanelAreaAt(x, y);
  switch (area) {
    case PanelArea::kGetWindow: {
      RECT w = {};
      GetWindowRect(hwnd(), &w);
      // The client point plus the window's top-left gives the screen point the picker starts from;
      // it then falls through to show and repaint the panel like the other buttons.
      pickerStart_ = {w.left + x, w.top + y};
      [[fallthrough]];
    }
    case PanelArea::kSettings:
    case PanelArea::kHelp:
    case PanelArea::kRecord:
    case PanelArea::kStop:
    case PanelArea::kPlayPause:
    case PanelArea::kView:
    case PanelArea::kShowMarkers:
      // ShowPanel sets a pending refresh, so the next tick redraws the meters and reads the
      // volume.
      ShowPanel();
      Repaint();
      break;
    case PanelArea::kMinimize:
      // The button stays lit for one second while messages keep flowing.
      SetImageOf(PanelImage::kMinimize, SkinImage::kMinimizeOn);
      PumpWait(1000);  // the release is normally handled during this wait
      SetImageOf(PanelImage::kMinimize, SkinImage::kMinimize);
      break;
    case PanelArea::kExit:
      SetImageOf(PanelImage::kExit, SkinImage::kExitOn);
      PumpWait(1000);
      SetImageOf(PanelImage::kExit, SkinImage::kExit);
      break;
    case PanelArea::kNone:
      // DragTo moves the window by the difference from this client point, so the same point of the
      // panel stays under the cursor.
      dragFrom_ = {x, y};
      dragging_ = true;
      // Capture keeps the moves and the release coming while the cursor leaves the panel.
      SetCapture(hwnd());
      break;
  }
}

void MainDlg::DragTo(int x, int y) {
  CloseRegionFrame();
  RECT w = {};
  GetWindowRect(hwnd(), &w);
  SetWindowPos(hwnd(), nullptr, w.left + (x - dragFrom_.x), w.top + (y - dragFrom_.y), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainDlg::Release(int x, int y) {
  // The release that ends a drag does nothing else, even over a button.
  if (dragging_) {
    dragging_ = false;
    ReleaseCapture();
    ParkCornerMarkers();
    g_markersParked = true;
    return;
  }
  switch (PanelAreaAt(x, y)) {
    case PanelArea::kSettings:
      SetImageOf(PanelImage::kSettings, SkinImage::kSettingsOn);
      Repaint();
      if (RecordingInProgress()) {
        ShowMessage("Cannot access this function at this time");
        // Nothing else would put the image back: it would stay lit for the whole recording.
        SetImageOf(PanelImage::kSettings, SkinImage::kSettings);
        break;
      }
      // Messages keep flowing during the short pause, so the lit image shows before the image goes
      // back and the settings dialog opens.
      PumpWait(150);
      SetImageOf(PanelImage::kSettings, SkinImage::kSettings);
      // Full screen only when all four sides equal the desktop's; e.g. a region of (0,0,1024,768)
      // on a 1024 by 768 desktop.
      g_fullScreen = g_region.xLeft == g_desktopRect.left && g_region.yTop == g_desktopRect.top &&
                     g_region.xRight == g_desktopRect.right &&
                     g_region.yBottom == g_desktopRect.bottom;
      ShowSettingsDialog();
      break;
    case PanelArea::kGetWindow:
      SetImageOf(PanelImage::kGetWindow, SkinImage::kGetWindowOn);
      Repaint();
      StartOrCancelPicker();
      break;
    case PanelArea::kHelp:
      Repaint();
      SetImageOf(PanelImage::kHelp, SkinImage::kHelpOn);  // stays highlighted
      OpenUserGuide();
      break;
    case PanelArea::kRecord:
      Repaint();
      RecordButtonPressed();
      break;
    case PanelArea::kStop:
      Repaint();
      StopAreaPressed();
      break;
    case PanelArea::kPlayPause:
      SetImageOf(PanelImage::kPlayPause, SkinImage::kPlay1On);
      Repaint();
      PlayPauseButtonPressed();
      break;
    case PanelArea::kView:
      Repaint();
      SetImageOf(PanelImage::kView, SkinImage::kViewOn);
      PumpWait(150);
      SetImageOf(PanelImage::kView, SkinImage::kView);
      // The button flashes either way, but the browser opens only while no recording is active.
      if (!RecordingActive()) OpenBrowser();
      break;
    case PanelArea::kShowMarkers:
      Repaint();
      ToggleShowMarkers();
      break;
    case PanelArea::kMinimize:
      SetImageOf(PanelImage::kMinimize, SkinImage::kMinimize);
      MinimizeFrame();
      break;
    case PanelArea::kExit:
      ShutDownRoutine();
      break;
    case PanelArea::kNone:
      break;
  }
}

// ---- moving and dropping ----------------------------------------------------------------------

void MainDlg::Moved() {
  CloseRegionFrame();
  // Docking happens only while the relay option is on and the relay's window can be found by its
  // title.
  if (!g_settings.audioTrell) return;
  HWND relay = FindWindowByTitle(proto::kTitleRelay);
  if (!relay) return;
  // The relay program's window stays docked directly above the panel.
  POINT origin = {0, 0};
  ClientToScreen(hwnd(), &origin);
  RECT rc = {};
  GetClientRect(relay, &rc);
  // Its bottom meets the panel's client top; e.g. a panel client origin at y 500 and a relay
  // client height of 40 put the relay at y 460, its client width and height passed as the window
  // size.
  MoveWindow(relay, origin.x, origin.y - rc.bottom, rc.right, rc.bottom, TRUE);
}

void MainDlg::DroppedFiles(WPARAM wp) {
  HDROP drop = reinterpret_cast<HDROP>(wp);
  // Read wide: a name outside the ANSI code page still reaches the player whole.
  wchar_t path[2001] = {};
  // Only the first dropped file is used; DragFinish runs before the count is checked, so the drop
  // handle is freed on every path.
  const UINT n = DragQueryFileW(drop, 0, path, 2001);
  DragFinish(drop);
  if (n == 0) return;
  SetCurrentFileWide(path);
  // The name after the last backslash, when there is one after the first character.
  const char* ansi = g_currentFile.ansi;
  // Scans back and stops at index 1; e.g. C:\clips\a.avi shows "Play: a.avi", and a name without a
  // backslash leaves the status as it was.
  for (int i = lstrlenA(ansi) - 1; i >= 1; --i) {
    if (ansi[i] == '\\') {
      // Longer names are cut by snprintf to fit 300 bytes.
      char status[300];
      snprintf(status, sizeof status, "Play: %s", ansi + i + 1);
      SetStatusText(status);
      break;
    }
  }
}

// ---- services for the rest of the recorder ----------------------------------------------------

HWND PanelWindow() { return g_panel ? g_panel->hwnd() : nullptr; }

HWND PanelImageControl(PanelImage control) { return g_panel ? g_panel->image(control) : nullptr; }

void SetPanelImage(PanelImage control, SkinImage image) {
  if (HWND w = PanelImageControl(control)) SetImage(w, SkinBitmap(image));
}

void RepaintPanel() {
  if (g_panel && g_panel->hwnd()) g_panel->Repaint();
}

void RepaintPanelImage(PanelImage control) {
  if (HWND w = PanelImageControl(control))
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void ShowPanel() {
  if (g_panel && g_panel->hwnd()) g_panel->ShowPanel();
}

// Same id and period as SetUp, so this replaces a running timer rather than adding a second one.
void StartPanelTimer() {
  if (HWND p = PanelWindow()) SetTimer(p, kPanelTimer, kPanelTickMs, nullptr);
}

void StopPanelTimer() {
  if (HWND p = PanelWindow()) KillTimer(p, kPanelTimer);
}

// Changes only the window text; g_panelTitle keeps the title set at set-up.
void SetPanelTitle(const char* title) {
  if (HWND p = PanelWindow()) SetWindowTextA(p, title);
}

bool PanelVersion60() { return g_panel && g_panel->version60(); }

// The screen point of the last press on the get-window button, or (0,0) while no panel exists.
POINT PickerStartPosition() { return g_panel ? g_panel->pickerStart() : POINT{0, 0}; }
