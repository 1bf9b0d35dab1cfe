// sonvu: the level-meter program. Window "Sonvu"; measures what the sound card records (the
// line switched on in the wave capture device's mixer: "Stereo Mix" hears what is played, on the
// test machine the null sink's monitor) and posts "update Tavlo" to the window "Tavlo" ten times
// a second with the peak level of each channel since the last report: 88 plus the level in dB
// relative to full scale (88 full scale, 28 is -60 dB); 0 / 0 ("no level") in silence, when the
// line records nothing or no wave input can be opened.
//
// Parameters: " mini_wnd" shows a small meter window; " audioTest" runs hidden. "Tavlo message"
// commands: 1 recording started, 2 stopped or paused (shown in the window), 4 hide, 5 set the
// wave output volume to lParam percent. At start it posts "Tavlo message" 1 with the current
// volume to "Tavlo" (as soon as that window exists, for up to 20 seconds). WM_CLOSE ends it.
#include "ui/win.h"
#include <mmsystem.h>

#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <string>
#include <vector>

#include "peers/sonvu/meter_levels.h"
#include "peers/wave_capture/mixer_lines.h"
#include "recorder/audio/volume_scale.h"
#include "recorder/audio/wave_volume.h"
#include "protocol/names.h"

namespace {

constexpr int kInputRate = 44100, kInputChannels = 2;
constexpr int kBufferFrames = kInputRate / 20;  // 50 ms
constexpr int kBuffers = 8;
constexpr UINT kReportMs = 100;
constexpr UINT_PTR kReportTimer = 1;
constexpr int kVolumeText = 101, kStateText = 102;
constexpr DWORD kSliderTimeoutMs = 20000;
constexpr int kBarFloor = proto::kLevelOffset - 60;  // -60 dB

struct Meter {
  HWND window = nullptr;
  UINT msgUpdate = 0, msgTavlo = 0;
  HWAVEIN input = nullptr;
  bool closing = false;
  WAVEHDR headers[kBuffers] = {};
  std::vector<int16_t> buffers[kBuffers];
  sonvu::Peaks peaks;      // since the last report
  int shownLeft = 0, shownRight = 0;
  bool sliderSent = false;
  DWORD started = 0;
};
Meter g;

WAVEFORMATEX InputFormat() {
  WAVEFORMATEX f = {};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = kInputChannels;
  f.nSamplesPerSec = kInputRate;
  f.wBitsPerSample = 16;
  f.nBlockAlign = kInputChannels * 2;
  f.nAvgBytesPerSec = kInputRate * f.nBlockAlign;
  return f;
}

bool OpenInput() {
  WAVEFORMATEX format = InputFormat();
  if (waveInOpen(&g.input, LineDevice(FirstEnabledLine()), &format, reinterpret_cast<DWORD_PTR>(g.window), 0, CALLBACK_WINDOW) !=
      MMSYSERR_NOERROR) {
    g.input = nullptr;
    return false;
  }
  for (int i = 0; i < kBuffers; ++i) {
    g.buffers[i].assign(kBufferFrames * kInputChannels, 0);
    WAVEHDR& h = g.headers[i];
    h = WAVEHDR();
    h.lpData = reinterpret_cast<LPSTR>(g.buffers[i].data());
    h.dwBufferLength = static_cast<DWORD>(g.buffers[i].size() * sizeof(int16_t));
    if (waveInPrepareHeader(g.input, &h, sizeof h) != MMSYSERR_NOERROR ||
        waveInAddBuffer(g.input, &h, sizeof h) != MMSYSERR_NOERROR)
      return false;
  }
  return waveInStart(g.input) == MMSYSERR_NOERROR;
}

void CloseInput() {
  if (!g.input) return;
  g.closing = true;
  waveInReset(g.input);  // returns every buffer
  for (auto& h : g.headers)
    if (h.dwFlags & WHDR_PREPARED) waveInUnprepareHeader(g.input, &h, sizeof h);
  waveInClose(g.input);
  g.input = nullptr;
}

void OnInputData(WAVEHDR* h) {
  if (!h || g.closing || !g.input) return;
  const size_t frames = h->dwBytesRecorded / (kInputChannels * sizeof(int16_t));
  g.peaks = sonvu::Larger(g.peaks, sonvu::MeasurePeaks(reinterpret_cast<const int16_t*>(h->lpData), frames,
                                                       kInputChannels));
  h->dwBytesRecorded = 0;
  waveInAddBuffer(g.input, h, sizeof *h);
}

// The current volume in percent; -1 when it cannot be read.
int ReadVolume() {
  DWORD volume = 0;
  if (GetWaveOutVolume(&volume) != MMSYSERR_NOERROR) return -1;
  return audio::SliderFromVolume(volume);
}

void ShowVolume(int percent) {
  wchar_t text[40];
  if (percent < 0)
    swprintf(text, 40, L"Volume: not available");
  else
    swprintf(text, 40, L"Volume: %d%%", percent);
  SetDlgItemTextW(g.window, kVolumeText, text);
}

void SetVolume(LPARAM lParam) {
  const int percent = lParam < 0 ? 0 : (lParam > 100 ? 100 : static_cast<int>(lParam));
  const DWORD want = audio::VolumeFromSlider(percent);
  DWORD now = 0;
  MMRESULT r = SetWaveOutVolume(want);
  if (r == MMSYSERR_NOERROR) r = GetWaveOutVolume(&now);
  // What the device holds afterwards, so a refused change shows as such.
  ShowVolume(r == MMSYSERR_NOERROR ? audio::SliderFromVolume(now) : -1);
}

// The panel's slider starts at the volume the meter finds (once, as soon as the panel exists).
void SendSliderPosition() {
  if (g.sliderSent) return;
  if (GetTickCount() - g.started > kSliderTimeoutMs) {
    g.sliderSent = true;
    return;
  }
  HWND panel = FindWindowA(nullptr, proto::kTitlePanel);
  if (!panel) return;
  const int percent = ReadVolume();
  ShowVolume(percent);
  if (percent >= 0) PostMessageA(panel, g.msgTavlo, proto::kPanelSetSlider, percent);
  g.sliderSent = true;
}

void Report() {
  int left = 0, right = 0;  // 0 / 0: no level (no input, or a line that records nothing)
  if (g.input && !LineSilent(FirstEnabledLine())) {
    left = sonvu::ReportFromPeak(g.peaks.left);
    right = sonvu::ReportFromPeak(g.peaks.right);
  }
  // The window's bars show the last 60 dB.
  g.shownLeft = left > kBarFloor ? left - kBarFloor : 0;
  g.shownRight = right > kBarFloor ? right - kBarFloor : 0;
  g.peaks = sonvu::Peaks();
  if (HWND panel = FindWindowA(nullptr, proto::kTitlePanel))
    PostMessageA(panel, g.msgUpdate, static_cast<WPARAM>(left), static_cast<LPARAM>(right));
  if (IsWindowVisible(g.window)) {
    RECT bars = {8, 8, 60, 76};
    InvalidateRect(g.window, &bars, TRUE);
  }
}

void Paint(HDC dc) {
  // Two bars of 60 steps, one pixel each, bottom up.
  const int levels[2] = {g.shownLeft, g.shownRight};
  for (int i = 0; i < 2; ++i) {
    const int x = 10 + i * 24;
    RECT well = {x, 10, x + 16, 72};
    FrameRect(dc, &well, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    RECT bar = {x + 1, 71 - levels[i], x + 15, 71};
    HBRUSH green = CreateSolidBrush(RGB(141, 198, 62));
    if (green) {
      FillRect(dc, &bar, green);
      DeleteObject(green);
    }
  }
}

void OnCommand(WPARAM command, LPARAM lParam) {
  switch (command) {
    case proto::kMeterRecordStart:
      SetDlgItemTextW(g.window, kStateText, L"Recording");
      break;
    case proto::kMeterRecordStop:
      SetDlgItemTextW(g.window, kStateText, L"");
      break;
    case proto::kMeterHide:
      ShowWindow(g.window, SW_HIDE);
      break;
    case proto::kMeterVolume:
      SetVolume(lParam);
      break;
    default:
      break;  // other commands are not the meter's
  }
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != 0 && message == g.msgTavlo) {
    OnCommand(wParam, lParam);
    return 1;
  }
  switch (message) {
    case MM_WIM_DATA:
      OnInputData(reinterpret_cast<WAVEHDR*>(lParam));
      return 0;
    case WM_TIMER:
      if (wParam == kReportTimer) {
        Report();
        SendSliderPosition();
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      Paint(dc);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      KillTimer(window, kReportTimer);
      CloseInput();
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool HasParameter(const wchar_t* line, const wchar_t* word) {
  std::wstring l(line ? line : L""), w(word);
  for (auto& c : l) c = static_cast<wchar_t>(towlower(c));
  for (auto& c : w) c = static_cast<wchar_t>(towlower(c));
  return l.find(w) != std::wstring::npos;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  const wchar_t* line = GetCommandLineW();
  // " audioTest": hidden for the audio test; " mini_wnd" (or nothing): the small meter window.
  const bool hidden = HasParameter(line, L"audioTest");
  g.msgUpdate = RegisterWindowMessageA(proto::kMsgUpdateLevels);
  g.msgTavlo = RegisterWindowMessageA(proto::kMsgTavlo);
  g.started = GetTickCount();

  WNDCLASSW wc = {};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = L"SonvuMeter";
  if (!RegisterClassW(&wc)) return 1;
  g.window = CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, proto::kTitleMeterW,
                             WS_POPUP | WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT, CW_USEDEFAULT, 200, 110,
                             nullptr, nullptr, instance, nullptr);
  if (!g.window) return 1;
  CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 66, 12, 126, 18, g.window,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kVolumeText)), instance, nullptr);
  CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 66, 36, 126, 18, g.window,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStateText)), instance, nullptr);
  // A meter beside the recorder never takes the keyboard or the mouse capture from it.
  if (!hidden) ShowWindow(g.window, SW_SHOWNOACTIVATE);
  if (!OpenInput()) {
    CloseInput();
    SetDlgItemTextW(g.window, kStateText, L"No wave input");
  }
  ShowVolume(ReadVolume());
  if (!SetTimer(g.window, kReportTimer, kReportMs, nullptr)) return 1;
  SendSliderPosition();

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
