/*
 * Ties each native window to its Window object: Create registers the class if needed and passes
 * the object as the creation parameter, and Proc stores it on WM_NCCREATE and routes later
 * messages to OnMessage.
 */
#include "ui/window.h"

#include "ui/app.h"

Window::~Window() {
  if (hwnd_) {
    // The pointer is cleared first, so the messages that DestroyWindow sends go to DefWindowProc
    // instead of a half-destroyed object.
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
  }
}

bool Window::Create(const ClassSpec& cls, const char* title, DWORD style, DWORD exStyle, int x,
                    int y, int w, int h, HWND owner) {
  HINSTANCE instance = AppInstance();
  WNDCLASSEXA wc = {};
  if (!GetClassInfoExA(instance, cls.name, &wc)) {
    wc.cbSize = sizeof wc;
    wc.style = cls.style;
    wc.lpfnWndProc = &Window::Proc;
    wc.hInstance = instance;
    wc.hIcon = cls.icon;
    wc.hCursor = cls.cursor ? cls.cursor : LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = cls.background;
    wc.lpszClassName = cls.name;
    if (!RegisterClassExA(&wc)) return false;
  }
  return CreateWindowExA(exStyle, cls.name, title, style, x, y, w, h, owner, nullptr, instance,
                         this) != nullptr;
}

LRESULT Window::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  return DefWindowProcA(hwnd_, msg, wp, lp);
}

LRESULT CALLBACK Window::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<Window*>(reinterpret_cast<CREATESTRUCTA*>(lp)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  // Messages that arrive before WM_NCCREATE, or after the pointer is cleared, go to DefWindowProc.
  if (!self) return DefWindowProcA(hwnd, msg, wp, lp);
  LRESULT result = self->OnMessage(msg, wp, lp);
  // The object is detached before OnDestroyed, so it may delete itself there.
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    self->OnDestroyed();
  }
  return result;
}
