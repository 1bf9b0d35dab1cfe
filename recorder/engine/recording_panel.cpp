/*
 * Hands the engine its panel through Panel(): the registered RecordingPanel, or a file-level
 * NoPanel whose calls do nothing and return null or false. Engine code can therefore call Panel()
 * without checking for null.
 */
#include "recorder/engine/recording_panel.h"

namespace {

class NoPanel final : public RecordingPanel {
 public:
  void ShowRecordButton(RecordButtonImage) override {}
  void ShowPlayPauseButton(PlayPauseImage) override {}
  void ShowStatus(const char*) override {}
  void SetTitle(const char*) override {}
  void StartTicks() override {}
  void StopTicks() override {}
  void Restore() override {}
  void Hide() override {}
  void ShowAgain() override {}
  HWND Window() const override { return nullptr; }
  void RecordingsFolderChanged() override {}
  bool FocusRecordingsBrowser() override { return false; }
  void OpenRecordingsBrowser() override {}
  void PlayCurrentFile() override {}
  void ClosePlayer() override {}
  void OpenSettings() override {}
};

NoPanel g_noPanel;
// Not owned: SetRecordingPanel only stores the pointer, and passing null brings NoPanel back.
RecordingPanel* g_panelForRecording = nullptr;

}  // namespace

RecordingPanel& Panel() { return g_panelForRecording ? *g_panelForRecording : g_noPanel; }

void SetRecordingPanel(RecordingPanel* panel) { g_panelForRecording = panel; }
