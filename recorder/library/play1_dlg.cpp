#include "recorder/library/play1_dlg.h"

#include "ui/win.h"
#include <mmsystem.h>

#include <atomic>

#include "recorder/app/main_frame.h"
#include "recorder/engine/com_ptr.h"
#include "recorder/engine/graph_set.h"
#include "recorder/engine/recording_state.h"
#include "recorder/library/player_texts.h"
#include "recorder/resources/resource_ids.h"
#include "recorder/settings/settings_file.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "ui/message_box.h"
#include "ui/registered_message.h"

namespace {

constexpr int kBarHeight = 60;
constexpr int kButtonTop = 30;  // from the client's bottom
constexpr int kButtonWidth = 32, kButtonHeight = 31;
constexpr int m = kSliderMargin;
constexpr UINT_PTR kReadyTimer = 1;
constexpr UINT kReadyTimerMs = 1000;
constexpr UINT kOneSecondMs = 1000;
// The multimedia timer's thread asks the player window for its once-a-second work with this.
constexpr UINT kPlayerTickMessage = WM_APP + 2;
constexpr char kUnknownTotal[] = "--:--";

struct PlayerState {
  int64_t duration = 0;       // 100-ns units; 0 when the file's length is unknown
  int64_t currentSeconds = 0;
  std::string totalText;
  std::string timeText;
  int videoWidth = 320, videoHeight = 0;  // native size x 1.2
  double aspect = 200;
  int videoTop = 0;
  int shownVideoHeight = 0;   // height of the video area in the client
  int knobX = 20;
  int drawnKnobX = 0;
  bool ready = false;
  bool paused = false;
  bool dragging = false;
  bool runFailed = false;  // the window could not start playback: it is closed at once
  std::wstring file;       // what is playing
};

PlayerState g_player;
Play1Dlg* g_playerDlg = nullptr;
std::atomic<HWND> g_playerHwnd{nullptr};  // read by the multimedia timer's thread
UINT g_oneSecondTimer = 0;
bool g_closing = false;  // the graph is being handed back: nothing new is rendered meanwhile

UINT SliderPosMessage() {
  static const UINT message = RegisteredMessage("Slider Pos");
  return message;
}

HBITMAP PlayerBitmap(const char* name) {
  return LoadBitmapA(AppInstance(), name);
}
HBITMAP BarBitmap() { static HBITMAP b = PlayerBitmap("BARBLACK"); return b; }
HBITMAP PlayBitmap() { static HBITMAP b = PlayerBitmap("PLAYPLAY"); return b; }
HBITMAP StopBitmap() { static HBITMAP b = PlayerBitmap("PLAYSTOP"); return b; }

// Runs on the system's timer thread: it touches no graph interface and no player state, it
// only asks the player window (when there is one) to do the tick on its own thread.
void CALLBACK OneSecondTimerProc(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
  if (HWND w = g_playerHwnd.load()) PostMessageA(w, kPlayerTickMessage, 0, 0);
}

void StopOneSecondTimer() {
  if (g_oneSecondTimer) timeKillEvent(g_oneSecondTimer);
  g_oneSecondTimer = 0;
}

void StartOneSecondTimer() {
  StopOneSecondTimer();
  g_oneSecondTimer = timeSetEvent(kOneSecondMs, 1, OneSecondTimerProc, 0,
                                  TIME_PERIODIC | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS);
}

// Wine's default renderers need OpenGL for their presenters; the GDI renderer draws anywhere.
// Put in the graph before rendering, it is the one the video is connected to.
ComPtr<IBaseFilter> AddGdiRenderer() {
  ComPtr<IBaseFilter> renderer;
  if (FAILED(CoCreateInstance(CLSID_VideoRenderer, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                              renderer.outVoid())))
    return {};
  if (FAILED(g_graphSet.m_pGB->AddFilter(renderer.get(), L"Video Renderer"))) return {};
  return renderer;
}

bool InputConnected(IBaseFilter* filter) {
  ComPtr<IEnumPins> pins;
  if (FAILED(filter->EnumPins(pins.out()))) return false;
  ComPtr<IPin> pin;
  while (pins->Next(1, pin.out(), nullptr) == S_OK) {
    ComPtr<IPin> peer;
    if (SUCCEEDED(pin->ConnectedTo(peer.out())) && peer) return true;
  }
  return false;
}

// The file's length when the graph can both seek absolutely and tell its duration; else 0.
int64_t FileDuration() {
  if (!g_graphSet.pMS) return 0;
  DWORD wanted = AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanGetDuration;
  if (g_graphSet.pMS->CheckCapabilities(&wanted) != S_OK) return 0;
  LONGLONG duration = 0;
  if (FAILED(g_graphSet.pMS->GetDuration(&duration)) || duration <= 0) return 0;
  return duration;
}

int64_t CurrentPosition() {
  LONGLONG position = 0;
  if (!g_graphSet.pMS || FAILED(g_graphSet.pMS->GetCurrentPosition(&position))) return 0;
  return position;
}

// A file without video has no slider: its bar shows the button and the time only.
bool SliderShown() { return g_player.videoHeight > 0; }

void RebuildTimeText(int64_t position) {
  g_player.currentSeconds = position / kUnitsPerSecond;
  g_player.timeText = TimeText(g_player.currentSeconds, g_player.totalText);
}

}  // namespace

// ---- rendering --------------------------------------------------------------------------------

bool RenderCurrentFile() {
  if (!g_currentFile.wide[0]) return false;
  if (g_closing) return false;
  if (!g_graphSet.Take(GraphUser::kPlayer)) return false;
  ComPtr<IGraphBuilder> graph;
  if (!g_graphSet.m_pGB ||
      FAILED(g_graphSet.m_pGB->QueryInterface(IID_IGraphBuilder, graph.outVoid()))) {
    ShowMessage("Cannot query FilterGraph");
    g_graphSet.LetGo(GraphUser::kPlayer);  // nothing was put in it
    return false;
  }
  ComPtr<IBaseFilter> renderer = AddGdiRenderer();
  // The whole wide path: a long or non-ANSI name reaches the graph as it is.
  BSTR path = SysAllocString(g_currentFile.wide);
  const HRESULT hr = (g_graphSet.m_pMC && path) ? g_graphSet.m_pMC->RenderFile(path) : E_FAIL;
  SysFreeString(path);
  if (FAILED(hr)) {
    ShowMessage("Cannot render file");
    renderer.reset();
    // What the failed render left in the graph would join the next recording.
    g_graphSet.GiveBack(GraphUser::kPlayer);
    return false;
  }
  // An audio-only file leaves the renderer unconnected: it must not show an empty window.
  if (renderer && !InputConnected(renderer.get())) graph->RemoveFilter(renderer.get());

  g_player.duration = FileDuration();
  if (g_player.duration > 0) {
    g_player.totalText = ClockText(g_player.duration / kUnitsPerSecond);
    g_player.timeText = StartTimeText(g_player.duration);
  } else {
    g_player.totalText = kUnknownTotal;
    g_player.timeText = TimeText(0, kUnknownTotal);
  }
  g_player.currentSeconds = 0;
  g_player.file = g_currentFile.wide;
  StartOneSecondTimer();

  long left = 0, top = 0;
  if (g_graphSet.pVW) {
    g_graphSet.pVW->put_WindowStyle(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    g_graphSet.pVW->get_Left(&left);
    g_graphSet.pVW->get_Top(&top);
  }
  long width = 0, height = 0;
  if (g_graphSet.pBV) {
    g_graphSet.pBV->get_VideoHeight(&height);
    g_graphSet.pBV->get_VideoWidth(&width);
  }
  if (height >= 1 && width >= 1) {
    g_player.aspect = double(width) / double(height);
    g_player.videoHeight = int(height * 1.2);
    g_player.videoWidth = int(width * 1.2);
  } else {
    g_player.aspect = 200;
    g_player.videoHeight = 0;
    g_player.videoWidth = 320;
  }
  return true;
}

void OpenPlayer() {
  if (g_playerDlg) {
    if (g_player.file == g_currentFile.wide) {
      FocusPlayer();
      return;
    }
    ClosePlayer();  // another file was chosen: it takes the open player's place
    if (g_playerDlg) return;
  }
  if (!RenderCurrentFile()) return;
  auto* dlg = new Play1Dlg();
  g_playerDlg = dlg;
  g_player.runFailed = false;
  if (!dlg->CreateModeless(g_mainFrame)) {
    g_playerDlg = nullptr;
    delete dlg;
    StopOneSecondTimer();
    g_graphSet.GiveBack(GraphUser::kPlayer);
    return;
  }
  // A graph that does not run plays nothing: the user was told, and the graph is given back
  // for the next recording.
  if (g_player.runFailed) ClosePlayer();
}

HWND PlayerWindow() { return g_playerDlg ? g_playerDlg->hwnd() : nullptr; }

bool FocusPlayer() {
  HWND w = PlayerWindow();
  if (!w) return false;
  SetFocus(w);
  return true;
}

void ClosePlayer() {
  if (!g_playerDlg || g_closing) return;
  g_closing = true;
  // Nothing may use the graph once it is handed back: the timer goes first.
  StopOneSecondTimer();
  if (g_graphSet.pVW) {
    g_graphSet.pVW->put_Visible(OAFALSE);
    g_graphSet.pVW->put_Owner(0);
  }
  g_playerDlg->End(IDCANCEL);  // destroys the window; the object deletes itself
  g_graphSet.GiveBack(GraphUser::kPlayer);
  g_player.ready = false;
  g_player.paused = false;
  g_player.dragging = false;
  g_player.knobX = 20;
  g_player.drawnKnobX = 0;
  g_player.file.clear();
  g_closing = false;
}

PlayerView CurrentPlayerView() {
  return {g_player.timeText, g_player.knobX, g_player.drawnKnobX, g_player.ready,
          g_player.paused,   g_player.dragging, g_player.duration};
}

// ---- the window -------------------------------------------------------------------------------

Play1Dlg::Play1Dlg() : Dialog(IDD_PLAYER) {}

void Play1Dlg::ClientSize(int& w, int& h) const {
  RECT rc = {};
  GetClientRect(hwnd(), &rc);
  w = rc.right;
  h = rc.bottom;
}

BOOL Play1Dlg::OnInitDialog() {
  g_playerHwnd = hwnd();
  SetWindowPos(hwnd(), nullptr, 10, 10, g_player.videoWidth, g_player.videoHeight + kBarHeight,
               SWP_NOZORDER);
  int w = 0, h = 0;
  ClientSize(w, h);
  g_player.videoTop = 0;
  g_player.shownVideoHeight = h - kBarHeight > 0 ? h - kBarHeight : 0;
  if (g_graphSet.pVW) {
    g_graphSet.pVW->put_Owner(reinterpret_cast<OAHWND>(hwnd()));
    g_graphSet.pVW->put_Visible(OATRUE);
    g_graphSet.pVW->SetWindowPosition(0, 0, w, g_player.shownVideoHeight);
  }
  bar_ = CreateImageControl(hwnd(), IDC_PLAYER_BAR, RECT{0, h - kBarHeight, w, h}, BarBitmap());
  button_ = CreateImageControl(hwnd(), IDC_PLAYER_BUTTON,
                               RECT{0, h - kButtonTop, kButtonWidth, h - kButtonTop + kButtonHeight},
                               StopBitmap());
  PlaceBar();  // a picture control takes its bitmap's size: give it the client's width again
  g_player.paused = false;

  SetFocus(hwnd());
  if (FAILED(g_graphSet.Run())) {
    ShowMessage("Cannot run graph");
    g_player.runFailed = true;
    return FALSE;
  }
  SetTimer(hwnd(), kReadyTimer, kReadyTimerMs, nullptr);
  if (g_settings.onTop)
    SetWindowPos(hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  ShowWindow(hwnd(), SW_SHOW);
  return FALSE;  // the focus has been set
}

void Play1Dlg::OnCancel() { ClosePlayer(); }

void Play1Dlg::OnDestroyed() {
  g_playerHwnd = nullptr;
  if (g_playerDlg == this) g_playerDlg = nullptr;
  delete this;
}

void Play1Dlg::PlaceBar() {
  int w = 0, h = 0;
  ClientSize(w, h);
  if (bar_) MoveWindow(bar_, 0, h - kBarHeight, w, kBarHeight, TRUE);
  if (button_) MoveWindow(button_, 0, h - kButtonTop, kButtonWidth, kButtonHeight, TRUE);
}

void Play1Dlg::PlaceVideo() {
  int w = 0, h = 0;
  ClientSize(w, h);
  const int area = h - kBarHeight;
  int height = int(w / g_player.aspect);
  if (height > area) height = area;
  if (height < 0) height = 0;
  int top = (area - height) / 2;
  if (top < 0) top = 0;
  g_player.videoTop = top;
  g_player.shownVideoHeight = height;
  if (g_graphSet.pVW) g_graphSet.pVW->SetWindowPosition(0, top, w, height);
}

void Play1Dlg::ShowButtonImage() {
  if (button_) SetImage(button_, g_player.paused ? PlayBitmap() : StopBitmap());
}

void Play1Dlg::DrawSlider(int wantedX) {
  int w = 0, h = 0;
  ClientSize(w, h);
  const int x = g_player.ready ? wantedX : m;
  if (!SliderShown() || x < m || x > w - m) return;
  HDC dc = GetDC(hwnd());
  if (!dc) return;
  if (g_player.drawnKnobX) {
    HPEN eraser = CreatePen(PS_SOLID, 2 * m + 8, RGB(0, 0, 0));
    HGDIOBJ old = SelectObject(dc, eraser);
    MoveToEx(dc, g_player.drawnKnobX, h - 43, nullptr);
    LineTo(dc, g_player.drawnKnobX, h - 51);
    SelectObject(dc, old);
    DeleteObject(eraser);
  }
  HPEN track = CreatePen(PS_SOLID, 7, RGB(0, 128, 127));
  HGDIOBJ old = SelectObject(dc, track);
  MoveToEx(dc, 2 * m, h - 51, nullptr);
  LineTo(dc, w - 2 * m, h - 51);
  HPEN knob = CreatePen(PS_SOLID, 1, RGB(0, 127, 0));
  SelectObject(dc, knob);
  Rectangle(dc, x - 4, h - 56, x + 4, h - 45);
  SelectObject(dc, old);
  DeleteObject(track);
  DeleteObject(knob);
  ReleaseDC(hwnd(), dc);
  g_player.drawnKnobX = x;
}

void Play1Dlg::DrawTimeText() {
  int w = 0, h = 0;
  ClientSize(w, h);
  HDC dc = GetDC(hwnd());
  if (!dc) return;
  static HFONT font = CreateFontA(14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                  OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                  DEFAULT_PITCH | FF_SWISS, "Arial");
  RECT box = {w - 150, h - 23, w - 10, h - 5};
  FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  HGDIOBJ old = SelectObject(dc, font);
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkColor(dc, RGB(0, 0, 0));
  DrawTextA(dc, g_player.timeText.c_str(), -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, old);
  ReleaseDC(hwnd(), dc);
}

void Play1Dlg::DrawBar() {
  // The bar's picture paints after its parent: it goes first, the slider and text over it.
  if (bar_) UpdateWindow(bar_);
  if (button_) UpdateWindow(button_);
  DrawSlider(g_player.drawnKnobX ? g_player.drawnKnobX : g_player.knobX);
  DrawTimeText();
}

// The once-a-second work, asked for by the multimedia timer.
void Play1Dlg::OneSecondTick() {
  const int64_t position = CurrentPosition();
  g_player.currentSeconds = position / kUnitsPerSecond;
  int w = 0, h = 0;
  ClientSize(w, h);
  if (w <= 2 * m) return;
  RebuildTimeText(position);
  if (g_player.duration <= 0) {  // unknown length: the time goes on, the knob stays
    DrawTimeText();
    return;
  }
  SendMessageA(hwnd(), SliderPosMessage(), 0,
               KnobXForPosition(position, g_player.duration, w));
}

void Play1Dlg::SeekToKnob() {
  int w = 0, h = 0;
  ClientSize(w, h);
  // Without a length or the interfaces there is nowhere known to seek to.
  if (g_player.duration <= 0 || !g_graphSet.pMS || !g_graphSet.m_pMC) return;
  LONGLONG position =
      SeekPositionForPercent(SeekPercentForKnobX(g_player.knobX, w), g_player.duration);
  OAFilterState state = State_Stopped;
  g_graphSet.m_pMC->GetState(10, &state);
  // Wine's GStreamer parser hangs in a later Stop when it was moved while paused or running:
  // it is moved stopped, then paused (showing the new frame) as the drag wants.
  g_graphSet.m_pMC->Stop();
  g_graphSet.pMS->SetPositions(&position, AM_SEEKING_AbsolutePositioning | AM_SEEKING_ReturnTime,
                               nullptr, AM_SEEKING_NoPositioning);
  g_graphSet.m_pMC->Pause();
  RebuildTimeText(CurrentPosition());
  DrawTimeText();
}

void Play1Dlg::Press(int x, int y) {
  int w = 0, h = 0;
  ClientSize(w, h);
  if (SliderShown() && x > m && x < w - m && y >= h - 54 && y <= h - 46) {
    g_player.dragging = true;
    movedDuringDrag_ = false;
    SetCapture(hwnd());  // the release ends the drag wherever it happens
    g_player.knobX = x;
    DrawSlider(x);
    return;
  }
  if (y >= h - kButtonTop && x < kButtonWidth) {
    if (!g_graphSet.m_pMC) return;
    if (g_player.paused) {
      g_player.paused = false;
      ShowButtonImage();
      g_graphSet.Run();
    } else {
      g_player.paused = true;
      ShowButtonImage();
      g_graphSet.m_pMC->Pause();
    }
  }
}

void Play1Dlg::Drag(int x) {
  int w = 0, h = 0;
  ClientSize(w, h);
  if (x <= m || x >= w - m) return;
  g_player.knobX = x;
  movedDuringDrag_ = true;
  DrawSlider(x);
  SeekToKnob();
}

void Play1Dlg::Release() {
  g_player.dragging = false;
  if (GetCapture() == hwnd()) ReleaseCapture();
  if (!g_graphSet.m_pMC) return;
  // A click on the track without a drag seeks there too.
  if (!movedDuringDrag_) SeekToKnob();
  if (g_player.paused)
    g_graphSet.m_pMC->Stop();  // keeps the new position
  else
    g_graphSet.Run();
}

bool Play1Dlg::OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result) {
  if (msg == SliderPosMessage()) {
    int w = 0, h = 0;
    ClientSize(w, h);
    if (!g_player.dragging && w > 0) {
      g_player.knobX = int(lp);
      DrawSlider(g_player.knobX);
      DrawTimeText();
    }
    SetWindowLongPtrA(hwnd(), DWLP_MSGRESULT, 1);
    result = TRUE;
    return true;
  }
  switch (msg) {
    case WM_CLOSE:  // the caption's close button: closed at once, not through a posted Cancel
      ClosePlayer();
      result = TRUE;
      return true;
    case kPlayerTickMessage:
      OneSecondTick();
      result = TRUE;
      return true;
    case WM_TIMER:
      if (wp != kReadyTimer) break;
      g_player.ready = true;
      KillTimer(hwnd(), kReadyTimer);
      result = TRUE;
      return true;
    case WM_LBUTTONDOWN:
      Press(short(LOWORD(lp)), short(HIWORD(lp)));
      result = TRUE;
      return true;
    case WM_MOUSEMOVE:
      if (g_player.dragging) Drag(short(LOWORD(lp)));
      result = TRUE;
      return true;
    case WM_LBUTTONUP:
      if (g_player.dragging) Release();
      result = TRUE;
      return true;
    case WM_SIZE:
      if (g_player.ready) PlaceVideo();
      PlaceBar();
      DrawSlider(g_player.drawnKnobX);
      return true;
    case WM_MOVE:
      PlaceBar();
      ShowButtonImage();
      if (button_) ShowWindow(button_, SW_SHOW);
      DrawBar();
      return true;
    case WM_ERASEBKGND: {
      int w = 0, h = 0;
      ClientSize(w, h);
      HDC dc = reinterpret_cast<HDC>(wp);
      HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
      RECT above = {0, 0, w, g_player.videoTop};
      RECT below = {0, g_player.videoTop + g_player.shownVideoHeight, w, h - kBarHeight};
      FillRect(dc, &above, black);
      FillRect(dc, &below, black);
      PlaceBar();
      ShowButtonImage();
      SetWindowLongPtrA(hwnd(), DWLP_MSGRESULT, 1);
      result = TRUE;
      return true;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd(), &ps);
      EndPaint(hwnd(), &ps);
      DrawBar();
      result = TRUE;
      return true;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORDLG:
      result = reinterpret_cast<INT_PTR>(GetStockObject(BLACK_BRUSH));
      return true;
  }
  return Dialog::OnMessage(msg, wp, lp, result);
}
