// Tavlo: the screen recorder.
#include "ui/win.h"
#include <commctrl.h>

#include "protocol/names.h"
#include "recorder/app/main_frame.h"
#include "recorder/engine/graph_set.h"
#include "ui/app.h"
#include "ui/find_window.h"
#include "ui/message_box.h"
#include "ui/program_folder.h"

namespace {

class Vendral : public Application {
 public:
  bool InitInstance() override {
    // A running instance is found by its hidden frame's title; it is not activated.
    if (FindWindowByTitle(proto::kTitleMainFrameW)) {
      ShowMessage("Vendral is already running");
      return false;
    }
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    ComputeProgramFolder();
    // The GUI thread is a single-threaded apartment. The graph set lives from here to the
    // shut-down; its events go to the settings window once that exists.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) || FAILED(g_graphSet.Create())) {
      ShowMessage("Cannot Initialize DirectX");
      return false;
    }
    // The frame's creation shows the splash and returns when it has ended.
    if (!frame_.CreateHidden()) return false;
    ShowWindow(frame_.hwnd(), SW_SHOWNORMAL);
    UpdateWindow(frame_.hwnd());
    g_mainFrame = frame_.hwnd();
    return true;
  }

 private:
  MainWindow frame_;
};

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  Vendral app;
  return app.Run(instance);
}
