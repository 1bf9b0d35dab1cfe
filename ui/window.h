// A window object: one static window procedure finds the object through GWLP_USERDATA and hands
// each message to the class's own OnMessage.
#pragma once
#include "ui/win.h"

class Window {
 public:
  virtual ~Window();
  HWND hwnd() const { return hwnd_; }

  struct ClassSpec {
    const char* name;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;   // arrow when null
    HBRUSH background = nullptr;
    UINT style = 0;
  };
  // Registers the class once per process and creates the window.
  bool Create(const ClassSpec& cls, const char* title, DWORD style, DWORD exStyle, int x, int y,
              int w, int h, HWND owner);

 protected:
  // Unhandled messages go to DefWindowProc.
  virtual LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp);
  // Called after WM_NCDESTROY: the object may delete itself here.
  virtual void OnDestroyed() {}

 private:
  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  HWND hwnd_ = nullptr;
};
