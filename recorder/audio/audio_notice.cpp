// The audio check at start-up and its notice window "Vendral" (template 142).
#include "recorder/audio/audio_test.h"
#include "recorder/app/main_frame.h"
#include "recorder/resources/resource_ids.h"
#include "recorder/settings/settings_file.h"
#include "ui/dialog.h"

namespace {

// The start-up notice; its text depends on which audio setting is missing.
class MessageDlg : public Dialog {
 public:
  MessageDlg() : Dialog(IDD_AUDIO_NOTICE) {}

 protected:
  BOOL OnInitDialog() override {
    if (!g_settings.audioSource[0]) {
      SetItemText(IDC_NOTICE_TEXT,
                  "No audio source is specified. Only video can be recorded.\r\n\r\nClick OK to "
                  "run the Audio recording Setup.");
    } else if (!g_settings.audioOutput[0]) {
      SetItemText(IDC_NOTICE_TEXT,
                  "No recording output was specified for the audio source. Only video can be "
                  "recorded.\r\n\r\nRun the Audio Test in Settings and select an audio source.");
    } else {
      // With both source and output named there is nothing to tell, so the notice closes at once.
      End(IDCANCEL);
    }
    return TRUE;
  }
  void OnOK() override {
    // Ticking the box stops the notice on later start-ups; Cancel leaves the setting as it was.
    const bool dontShow = IsDlgButtonChecked(hwnd(), IDC_NOTICE_DONT_SHOW) == BST_CHECKED;
    g_settings.audioMessage = dontShow ? 0 : 1;
    SaveSettings();
    End(IDOK);
  }
};

}  // namespace

void StartUpAudioCheck() {
  // Nothing happens when a device source and output are both set, or when the relay is used.
  if ((g_settings.audioSource[0] && g_settings.audioOutput[0]) || g_settings.audioTrell) return;
  g_settings.videoOnly = 1;  // in memory: until audio is set up, only video is recorded
  if (!g_settings.audioMessage) return;
  MessageDlg notice;
  notice.DoModal(g_mainFrame);
  // Opened after the notice whichever button closed it; with audioMessage cleared, neither the
  // notice nor this window appears.
  OpenAudioTestWindow();
}
