// The splash: the program's picture for about four seconds, or until it is clicked.
#pragma once
#include "ui/dialog.h"

class SplashDlg : public Dialog {
 public:
  SplashDlg();

 protected:
  BOOL OnInitDialog() override;
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result) override;

 private:
  void Finish();
  HWND image_ = nullptr;
  int ticks_ = 0;  // never reset
};
