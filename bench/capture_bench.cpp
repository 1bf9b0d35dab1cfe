// Benchmark helper for bench/capture.sh, two modes:
//   bench_capture animate <seconds> <left> <top> <width> <height>
//     shows a window with a moving, changing picture over the rectangle;
//   bench_capture record <seconds> <left> <top> <width> <height> <rate> <file>
//     records the rectangle through URevazaDarture -> AVI Mux -> file writer and prints
//     "delivered=N dropped=N cpu=S seconds=S" (CPU of this process while recording).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/timed_record.h"
#include "peers/tests/capture_graph.h"

namespace {

// Shared with the window procedure through the window's user data: the drawing size and the
// GetTickCount value when the animation began.
struct Animation {
  int width = 0, height = 0;
  DWORD start = 0;
};

// Each timer tick invalidates the window without erasing, and WM_ERASEBKGND returns 1, so the
// whole picture is drawn in WM_PAINT only, with no blank flash in between.
LRESULT CALLBACK AnimationProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* a = reinterpret_cast<Animation*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  switch (message) {
    case WM_TIMER:
      InvalidateRect(window, nullptr, FALSE);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      // The pointer is null for messages sent while CreateWindowExA runs, before it is stored in
      // the user data.
      if (a) {
        DWORD t = GetTickCount() - a->start;
        // A background that changes colour and a square that crosses the whole rectangle.
        HBRUSH back = CreateSolidBrush(RGB((t / 20) & 0xFF, 96, 255 - ((t / 30) & 0xFF)));
        RECT all = {0, 0, a->width, a->height};
        FillRect(dc, &all, back);
        DeleteObject(back);
        // The square's side is a quarter of the height; each coordinate runs over twice its free
        // span and folds back, so it bounces. Width 400, height 200: side 50, span_x 350; at t
        // 1500, 500 % 700 is 500, above 350, so x is 200.
        int side = a->height / 4;
        int span_x = a->width - side, span_y = a->height - side;
        int x = static_cast<int>((t / 3) % (2 * span_x));
        int y = static_cast<int>((t / 5) % (2 * span_y));
        if (x > span_x) x = 2 * span_x - x;
        if (y > span_y) y = 2 * span_y - y;
        HBRUSH box = CreateSolidBrush(RGB(255, 255 - ((t / 10) & 0xFF), 0));
        RECT r = {x, y, x + side, y + side};
        FillRect(dc, &r, box);
        DeleteObject(box);
        char text[64];
        int n = snprintf(text, sizeof text, "%lu ms", static_cast<unsigned long>(t));
        TextOutA(dc, 20, 20, text, n);
      }
      EndPaint(window, &ps);
      return 0;
    }
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

// Registers the class, shows a topmost tool popup exactly over the rectangle, repaints it every 15
// ms and pumps messages until the given seconds have passed.
int Animate(int seconds, int left, int top, int width, int height) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = AnimationProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "TavloBenchAnimation";
  RegisterClassA(&wc);
  // Lives on this stack frame for the whole loop, so the pointer stored in the window stays valid
  // until DestroyWindow.
  Animation a{width, height, GetTickCount()};
  HWND window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, "animation",
                                WS_POPUP, left, top, width, height, nullptr, nullptr,
                                wc.hInstance, nullptr);
  if (!window) return 1;
  SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&a));
  // Shown without activation so the window does not take the focus.
  ShowWindow(window, SW_SHOWNOACTIVATE);
  SetTimer(window, 1, 15, nullptr);
  DWORD end = GetTickCount() + static_cast<DWORD>(seconds) * 1000;
  MSG msg;
  while (GetTickCount() < end) {
    // The wait returns at least every 50 ms, so the deadline is checked even without messages;
    // when input is ready every queued message is drained.
    if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT) == WAIT_OBJECT_0) {
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    }
  }
  DestroyWindow(window);
  return 0;
}

// Recording with the plain capture graph; the report prints its delivered and dropped sample
// counts next to the CPU and wall seconds.
int Record(int seconds, int left, int top, int width, int height, int rate, const char* file) {
  return TimedRecord<CaptureGraph>(
      seconds, left, top, width, height, rate, file,
      [](CaptureGraph& g, const std::wstring& name, const char** step) { return g.Build(name, step); },
      [](CaptureGraph& g, double cpu, double seconds) {
        printf("delivered=%ld dropped=%ld cpu=%.3f seconds=%.3f\n", g.Delivered(), g.Dropped(), cpu, seconds);
      });
}

}  // namespace

// The mode is chosen by its word and exact argument count; atoi turns a non-number into 0.
// Anything else prints the usage and exits with 2.
int main(int argc, char** argv) {
  if (argc == 7 && std::string(argv[1]) == "animate")
    return Animate(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), atoi(argv[6]));
  if (argc == 9 && std::string(argv[1]) == "record")
    return Record(atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]), atoi(argv[6]),
                  atoi(argv[7]), argv[8]);
  fprintf(stderr,
          "usage: bench_capture animate <seconds> <left> <top> <width> <height>\n"
          "       bench_capture record <seconds> <left> <top> <width> <height> <rate> <file>\n");
  return 2;
}
