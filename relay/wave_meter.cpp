#include "relay/wave_meter.h"

#include <vector>

namespace {

constexpr UINT_PTR kRedrawTimer = 1;
constexpr UINT kRedrawMs = 40;

// Trace ids come from one counter of the process and are never reused.
int32_t g_nextTraceId = 1;

HFONT CaptionFont() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  // 68, not 72, points to the inch: the caption is drawn a little larger than 8 points.
  return CreateFontW(-MulDiv(8, dpi, 68), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                     CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH | FF_SWISS, L"tahoma");
}

void Line(HDC dc, HPEN pen, int x0, int y, int x1) {
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x0, y, nullptr);
  LineTo(dc, x1, y);
  SelectObject(dc, old);
}

}  // namespace

CWaveMeterWnd::CWaveMeterWnd() : captionFont_(CaptionFont()) {}

CWaveMeterWnd::~CWaveMeterWnd() {
  if (hwnd_ && IsWindow(hwnd_)) {
    SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(baseProc_));
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  }
  if (captionFont_) DeleteObject(captionFont_);
}

bool CWaveMeterWnd::SubclassDlgItem(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return false;
  SetWindowLongPtrW(control, GWL_STYLE, GetWindowLongPtrW(control, GWL_STYLE) | SS_NOTIFY);
  hwnd_ = control;
  SetWindowLongPtrW(control, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  baseProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWaveMeterWnd::Proc)));
  return baseProc_ != nullptr;
}

LRESULT CALLBACK CWaveMeterWnd::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<CWaveMeterWnd*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  if (msg == WM_PAINT) {
    self->Paint();
    return 0;
  }
  if (msg == WM_TIMER && wp == kRedrawTimer) {
    KillTimer(hwnd, kRedrawTimer);
    self->redrawPending_ = false;
    InvalidateRect(hwnd, nullptr, FALSE);
    return 0;
  }
  return CallWindowProcW(self->baseProc_, hwnd, msg, wp, lp);
}

int32_t CWaveMeterWnd::AddTrace(uint32_t colour) {
  auto trace = std::make_unique<relay::WaveTrace>();
  trace->id = g_nextTraceId++;
  trace->colour = colour;
  trace->step = 1;
  const int32_t id = trace->id;
  traces_.push_back(std::move(trace));
  return id;
}

relay::WaveTrace* CWaveMeterWnd::FindTrace(int32_t id) {
  for (auto& t : traces_)
    if (t->id == id) return t.get();
  return nullptr;
}

void CWaveMeterWnd::Feed(int32_t id, const uint8_t* format18, const uint8_t* data, uint32_t bytes, int32_t step,
                         bool redraw) {
  relay::WaveTrace* trace = FindTrace(id);
  if (trace && !relay::FeedTrace(trace, format18, data, bytes, step)) RemoveTrace(id, true);
  if (redraw) Redraw();
}

void CWaveMeterWnd::RemoveTrace(int32_t id, bool redraw) {
  for (auto it = traces_.begin(); it != traces_.end(); ++it) {
    if ((*it)->id == id) {
      traces_.erase(it);
      break;
    }
  }
  if (redraw) Redraw();
}

void CWaveMeterWnd::ClearTraces(bool redraw) {
  traces_.clear();
  if (redraw) Redraw();
}

void CWaveMeterWnd::SetColours(COLORREF background, COLORREF centreLine, COLORREF grid, bool redraw) {
  background_ = background;
  centreLine_ = centreLine;
  grid_ = grid;
  if (redraw) Redraw();
}

void CWaveMeterWnd::SetCaption(const std::wstring& text, COLORREF colour, bool redraw) {
  caption_ = text;
  captionColour_ = colour;
  // Also the control's text, which screen readers read; set past the static control, which
  // would paint the text itself over the strip.
  if (hwnd_) DefWindowProcW(hwnd_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(caption_.c_str()));
  if (redraw) Redraw();
}

void CWaveMeterWnd::Redraw() {
  // Records can come far faster than anyone can watch, and each paint holds up the next record
  // (and with it the hook library): redraws are gathered, at most one per kRedrawMs.
  if (!hwnd_ || redrawPending_) return;
  redrawPending_ = SetTimer(hwnd_, kRedrawTimer, kRedrawMs, nullptr) != 0;
  if (!redrawPending_) InvalidateRect(hwnd_, nullptr, FALSE);
}

void CWaveMeterWnd::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd_, &ps);
  if (!dc) return;
  RECT client;
  GetClientRect(hwnd_, &client);
  const int width = client.right, height = client.bottom;
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = memory && width > 0 && height > 0 ? CreateCompatibleBitmap(dc, width, height) : nullptr;
  if (!bitmap) {
    if (memory) DeleteDC(memory);
    EndPaint(hwnd_, &ps);
    return;
  }
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  HBRUSH fill = CreateSolidBrush(background_);
  FillRect(memory, &client, fill);
  DeleteObject(fill);

  HPEN centre = CreatePen(PS_SOLID, 1, centreLine_);
  Line(memory, centre, 0, relay::CentreLineY(height), width);
  DeleteObject(centre);
  HPEN grid = CreatePen(PS_SOLID, 1, grid_);
  for (int y : relay::GridLinesY(height)) Line(memory, grid, 0, y, width);
  DeleteObject(grid);

  std::vector<POINT> points;
  for (const auto& trace : traces_) {
    const std::vector<relay::MeterPoint> line = relay::TracePoints(*trace, width, height);
    if (line.empty()) continue;
    points.clear();
    for (const auto& p : line) points.push_back({p.x, p.y});
    HPEN pen = CreatePen(PS_SOLID, 1, trace->colour);
    HGDIOBJ old = SelectObject(memory, pen);
    if (points.size() == 1) {
      MoveToEx(memory, points[0].x, points[0].y, nullptr);
      LineTo(memory, points[0].x + 1, points[0].y);
    } else {
      Polyline(memory, points.data(), static_cast<int>(points.size()));
    }
    SelectObject(memory, old);
    DeleteObject(pen);
  }

  if (!caption_.empty()) {
    HGDIOBJ oldFont = SelectObject(memory, captionFont_);
    SetBkMode(memory, TRANSPARENT);
    SetTextColor(memory, captionColour_);
    RECT text = client;
    text.left += 2;
    DrawTextW(memory, caption_.c_str(), -1, &text, DT_LEFT | DT_TOP | DT_SINGLELINE);
    SelectObject(memory, oldFont);
  }
  BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
  SelectObject(memory, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(memory);
  EndPaint(hwnd_, &ps);
}
