// The wave meter strip: one waveform trace per relayed stream over a dark grid, drawn
// double-buffered into the static control it subclasses.
#pragma once
#include "ui/win.h"

#include <list>
#include <memory>
#include <string>

#include "relay/wave_trace.h"

class CWaveMeterWnd {
 public:
  CWaveMeterWnd();
  virtual ~CWaveMeterWnd();
  CWaveMeterWnd(const CWaveMeterWnd&) = delete;
  CWaveMeterWnd& operator=(const CWaveMeterWnd&) = delete;

  // Takes over the static control (adding SS_NOTIFY).
  bool SubclassDlgItem(HWND dialog, int id);
  HWND hwnd() const { return hwnd_; }

  int32_t AddTrace(uint32_t colour);
  relay::WaveTrace* FindTrace(int32_t id);
  void Feed(int32_t id, const uint8_t* format18, const uint8_t* data, uint32_t bytes, int32_t step, bool redraw);
  void RemoveTrace(int32_t id, bool redraw);
  void ClearTraces(bool redraw);
  void SetColours(COLORREF background, COLORREF centreLine, COLORREF grid, bool redraw);
  void SetCaption(const std::wstring& text, COLORREF colour, bool redraw);
  // Invalidates the whole strip (no erasing; the paint draws everything) within 40 ms.
  void Redraw();
  size_t TraceCount() const { return traces_.size(); }

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  void Paint();

  HWND hwnd_ = nullptr;
  WNDPROC baseProc_ = nullptr;
  std::wstring caption_;
  COLORREF captionColour_ = 0;
  HFONT captionFont_ = nullptr;
  COLORREF background_ = RGB(0, 0, 0);
  COLORREF centreLine_ = RGB(127, 127, 127);
  COLORREF grid_ = RGB(50, 50, 50);
  std::list<std::unique_ptr<relay::WaveTrace>> traces_;
  bool redrawPending_ = false;
};
