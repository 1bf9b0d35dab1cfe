// The hidden main frame "Vendral": carries the taskbar button and owns every other window.
#pragma once
#include "ui/frame_window.h"

class MainWindow : public FrameWindow {
 public:
  bool CreateHidden();

 protected:
  LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp) override;
};

extern HWND g_mainFrame;

// The one way out of the program: tells the programs beside it to close and ends the process.
void ShutDown();
