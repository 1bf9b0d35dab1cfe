// A topmost window over a screen rectangle that repaints itself with fresh random pixels on
// every timer tick: content no encoder can compress, for tests that need recordings to grow
// fast (size limits, joins of large segments). Its timer runs while the thread pumps messages.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

class NoiseWindow {
 public:
  NoiseWindow(int left, int top, int width, int height);
  ~NoiseWindow();
  bool Ok() const { return window_ != nullptr; }

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void Paint(HDC dc);
  HWND window_ = nullptr;
  int width_, height_;
  uint32_t seed_ = 12345;
  std::vector<uint8_t> pixels_;
};

// A noise window over a screen rectangle, repainted by a thread of its own (for tests whose
// thread mostly sleeps while it waits for another program).
class NoiseOnItsOwnThread {
 public:
  NoiseOnItsOwnThread(int left, int top, int width, int height)
      : thread_([=] {
          NoiseWindow noise(left, top, width, height);
          threadId_ = GetCurrentThreadId();
          MSG msg;
          while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
        }) {
    while (!threadId_) Sleep(10);
  }
  ~NoiseOnItsOwnThread() {
    PostThreadMessageA(threadId_, WM_QUIT, 0, 0);
    thread_.join();
  }

 private:
  std::atomic<DWORD> threadId_{0};
  std::thread thread_;
};
