// The main panel "Tavlo": a borderless skinned dialog whose picture buttons are image controls;
// its own mouse handlers decide by position what was pressed.
#pragma once
#include "recorder/app/panel_layout.h"
#include "recorder/app/panel_services.h"
#include "ui/dialog.h"

class MainDlg : public Dialog {
 public:
  MainDlg();

  HWND image(PanelImage control) const { return images_[int(control)]; }
  HWND statusLine() const { return status_; }
  HWND slider() const { return slider_; }

  void ShowPanel();
  void Repaint();
  bool version60() const { return version60_; }
  POINT pickerStart() const { return pickerStart_; }

 protected:
  BOOL OnInitDialog() override;
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result) override;
  void OnOK() override;
  void OnCancel() override;

 private:
  bool SetUp();
  void CreateSkinControls();
  void CreateStatusAndSlider();
  void Tick();
  void DeferredStartUp();
  void Press(int x, int y);
  void Release(int x, int y);
  void DragTo(int x, int y);
  void Moved();
  void DroppedFiles(WPARAM drop);  // an HDROP
  void LevelReport(int left, int right);
  bool SetImageOf(PanelImage control, SkinImage image);
  void BackgroundToBottom();

  HWND background_ = nullptr;
  HWND images_[int(PanelImage::kCount)] = {};
  HWND status_ = nullptr;
  HWND slider_ = nullptr;
  HFONT statusFont_ = nullptr;
  HBRUSH lcdBrush_ = nullptr;
  HBRUSH trayBrush_ = nullptr;

  bool version60_ = false;
  bool setUpDone_ = false;
  bool firstTickDone_ = false;
  bool refreshPending_ = false;
  bool dragging_ = false;
  POINT dragFrom_ = {};
  POINT pickerStart_ = {};

  UINT msgUpdateLevels_ = 0;  // "update Tavlo"
  UINT msgTavlo_ = 0;         // "Tavlo message"
};

// The panel; null until its set-up has read the capture region.
extern MainDlg* g_panel;
