#include "recorder/settings/hints_dlg.h"

#include "recorder/resources/resource_ids.h"

const char* HintText(Hint hint) {
  switch (hint) {
    case Hint::kVideoAcceleration:
      return "\r\nDisable video acceleration when recording Windows Media Player or Media Center "
             "videos. Otherwise leave this feature unchecked.\r\n\r\nIf video acceleration is not "
             "disabled the Media Player window is recorded as a black window.\r\n\r\nThis setting "
             "must be applied before opening the player or the browser page.\r\n\r\nWhen recording "
             "DVD's played with DVD players other than Windows Media or Media Center you may need "
             "to disable the hardware acceleration. See \"Disable hardware acceleration\" details.";
    case Hint::kAudio:
      return "\r\nAudio recording is possible if your sound card provides this feature. Recording "
             "is always available from an external source like a microphone but it may not be "
             "available from your sound card. To find out if recording is available run the Audio "
             "Test.\r\n\r\nIf the Audio Test indicates that recording is not available or could "
             "not be detected use the Zozedavir Izevi Dazova. This driver can record any sound "
             "played in your computer but it may not work well with all video clips.";
    case Hint::kVideoFormats:
      return "Using the video formats:\r\n\r\nVendral offers two video compression formats: "
             "Windows Media Player 9 and MPEG-2.\r\n\r\nBoth formats can be used to capture full "
             "motion videos (movies, music videos) or static videos (documents, pictures, browser "
             "windows) at high quality. MPEG-2 consumes less CPU power and is recommended for "
             "capturing full motion, larger size videos. Windows Media should always be used when "
             "capturing static videos.\r\n\r\nUnless your computer is a dual core you should "
             "resize full motion recording windows to less than 1/4 of the screen.";
    case Hint::kHardwareAcceleration:
      return "Use the procedure below when recording DVD windows.\r\n\r\nDisable hardware "
             "acceleration\r\n1. Right click the desktop. Select Properties in the pop-up "
             "menu.\r\n2. In Display Property window click Settings / Advanced / "
             "Troubleshoot.\r\n3. Move the Hardware Acceleration slider to NONE.\r\n4. Click Apply. "
             "Click OK in the message box displayed by the video card. Click OK to exit\r\n\r\n"
             "Enable hardware acceleration\r\nFollow the steps 1,2, 4 above. In step 3 move the "
             "slider to FULL.\r\n\r\n";
    case Hint::kUad:
      return "\r\nThe Zozedavir Izevi Dazova should be used if your sound card does not allow "
             "recording. This situation is common to Windows Vista or XP computers purchased in "
             "2007 and thereafter.\r\n\r\nBefore enabling this option close the browser or any "
             "media players. Open Vendral before opening the browser or media player.\r\n\r\nTo "
             "find out if your sound card supports recording double click the speaker icon on the "
             "taskbar and see if the Recording option is listed under Options or Properties. In "
             "the Recording dialog check the \"Stereo Mix\", \"Wave Out\" or \"What you Hear\" "
             "options if available.";
  }
  return "";
}

DetailsDlg::DetailsDlg(const char* text) : Dialog(IDD_HINTS), text_(text) {}

BOOL DetailsDlg::OnInitDialog() {
  SetWindowPos(hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetItemText(IDC_HINT_TEXT, text_);
  return TRUE;
}

void ShowHint(HWND owner, Hint hint) {
  DetailsDlg hints(HintText(hint));
  hints.DoModal(owner);
}

void ShowAboutBox(HWND owner) {
  Dialog about(IDD_ABOUT);
  about.DoModal(owner);
}
