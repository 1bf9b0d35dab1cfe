// The hidden main frame "Vendral": carries the taskbar button and owns every other window.
#pragma once
#include "ui/frame_window.h"

class MainWindow : public FrameWindow {
 public:
  // Created off screen with no size. Its creation runs the splash; the panel follows a second
  // after the splash has ended.
  bool CreateHidden();

 protected:
  LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  void CreatePanel();
};

extern HWND g_mainFrame;
