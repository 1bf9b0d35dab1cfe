// Application object and message loop. Modeless dialogs register here so that keyboard
// navigation (IsDialogMessage) works for them in every loop, Pump-wait's included.
#pragma once
#include "ui/win.h"

class Application {
 public:
  virtual ~Application() = default;
  // Runs InitInstance and, when it succeeds, the message loop until WM_QUIT.
  int Run(HINSTANCE instance);
  virtual bool InitInstance() = 0;

  HINSTANCE instance() const { return instance_; }
  static Application* Current() { return current_; }

 private:
  HINSTANCE instance_ = nullptr;
  static Application* current_;
};

// Modules (and tests) without an Application use this to find their resources.
HINSTANCE AppInstance();

void RegisterModelessDialog(HWND dialog);
void UnregisterModelessDialog(HWND dialog);
// Gives the message to a registered modeless dialog, or translates and dispatches it.
void DispatchWithDialogs(MSG& msg);
