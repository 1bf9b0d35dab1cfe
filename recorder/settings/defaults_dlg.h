// The recommended-settings window `DefaultsDlg` (template 237, "Vendral Recommended Settings"):
// five presets; the one chosen fills the settings window's lists, and nothing is stored until the
// user presses OK there.
#pragma once
#include "ui/dialog.h"

class DefaultsDlg : public Dialog {
 public:
  DefaultsDlg();

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
};

// Modal over the settings window.
void OpenRecommendedSettingsWindow(HWND settingsWindow);
// Puts a preset (by its list position, 0 to 4) into the settings window's lists.
void ApplyRecommendedPreset(size_t index);
