// The main panel as the recording control sees it: its buttons, status line, title and timer,
// and the browser, player and settings window it opens.
#include "recorder/app/panel_for_recording.h"

#include "recorder/app/panel_services.h"
#include "recorder/app/status_line.h"
#include "recorder/engine/recording_panel.h"
#include "recorder/library/play1_dlg.h"
#include "recorder/library/view_dlg.h"
#include "recorder/settings/settings_dialog.h"

namespace {

// Maps the record-button states to skin images; kRecord and any value outside the listed cases
// fall through to SkinImage::kRecord.
SkinImage RecordSkin(RecordButtonImage image) {
  switch (image) {
    case RecordButtonImage::kRecordOn: return SkinImage::kRecordOn;
    case RecordButtonImage::kStop: return SkinImage::kStop;
    case RecordButtonImage::kStopOn: return SkinImage::kStopOn;
    case RecordButtonImage::kRecord: break;
  }
  return SkinImage::kRecord;
}

// The plain play state uses the kPlay1 image, which is also the fallback for any unlisted value.
SkinImage PlayPauseSkin(PlayPauseImage image) {
  switch (image) {
    case PlayPauseImage::kPause: return SkinImage::kPause;
    case PlayPauseImage::kRestart: return SkinImage::kRestart;
    case PlayPauseImage::kPlay: break;
  }
  return SkinImage::kPlay1;
}

// Every call does nothing while the panel does not exist, as the panel's services do.
class PanelForRecording final : public RecordingPanel {
 public:
  void ShowRecordButton(RecordButtonImage image) override {
    SetPanelImage(PanelImage::kRecord, RecordSkin(image));
  }
  void ShowPlayPauseButton(PlayPauseImage image) override {
    SetPanelImage(PanelImage::kPlayPause, PlayPauseSkin(image));
  }
  void ShowStatus(const char* text) override { SetStatusText(text); }
  void SetTitle(const char* title) override { SetPanelTitle(title); }
  void StartTicks() override { StartPanelTimer(); }
  void StopTicks() override { StopPanelTimer(); }
  // Restore and Hide check PanelWindow first and do nothing while there is no panel, like the
  // other forwarders here.
  void Restore() override {
    if (HWND panel = PanelWindow()) ShowWindow(panel, SW_RESTORE);
  }
  void Hide() override {
    if (HWND panel = PanelWindow()) ShowWindow(panel, SW_HIDE);
  }
  void ShowAgain() override { ShowPanel(); }
  HWND Window() const override { return PanelWindow(); }
  void RecordingsFolderChanged() override { RefreshBrowser(); }
  bool FocusRecordingsBrowser() override { return FocusBrowser(); }
  void OpenRecordingsBrowser() override { OpenBrowser(); }
  void PlayCurrentFile() override { OpenPlayer(); }
  // The :: qualifier reaches the free ClosePlayer function instead of calling this override again.
  void ClosePlayer() override { ::ClosePlayer(); }
  void OpenSettings() override { ShowSettingsDialog(); }
};

// The single instance lives at namespace scope, so the address handed out below stays valid until
// the program ends.
PanelForRecording g_panelForRecording;

}  // namespace

// Registers that one instance with the recording control; calling it again registers the same
// object.
void TellRecordingsToThePanel() { SetRecordingPanel(&g_panelForRecording); }
