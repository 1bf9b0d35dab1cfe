// The settings window "Vendral Settings" (template 10): where the user edits the settings
// record. It lives for the whole run, modeless and mostly hidden: its initialisation creates the
// graph set (whose events it receives), it holds the Ctrl+F12 hot key, and the recording reads
// its file-name prefix, video bit-rate and frame-rate fields at every start.
#pragma once
#include "recorder/resources/version.h"
#include "recorder/settings/settings_form.h"
#include "ui/dialog.h"

class CBriskScreenShotDlg : public Dialog {
 public:
  CBriskScreenShotDlg();
  ~CBriskScreenShotDlg() override;

  // The controls as the OK reads them.
  SettingsForm ReadForm() const;
  bool Checked(int id) const;
  void SetChecked(int id, bool checked) const;

  // OK and Cancel keep the window (they hide it); both also run from the dialog's buttons.
  void OnOK() override;
  void OnCancel() override;

 protected:
  BOOL OnInitDialog() override;
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result) override;
  void OnDestroyed() override;

 private:
  bool Initialise();
  void FillListsAtOpen();
  void SetStreamBoxes();
  void OnCommand(int id, int code);
  void OnTimer();
  void OnDestroy();
  void FinishLikeCancel();

  // Click handlers.
  void RecordVideoClicked();
  void HideClicked();
  void UadClicked();
  void FormatChanged();
  void FolderClicked();
  void HelpClicked();

  bool RegisterHide();
  void UnregisterHide();

  HICON icon_ = nullptr;
  bool firstTickDone_ = false;
  UINT msgRecordStop_ = 0;  // "WM_RECORD_STOP_STR"
};

// The one settings window of the process; null while it does not exist.
extern CBriskScreenShotDlg* g_settingsDlg;

// The program version shown in the window (also in the program file's version resource).
constexpr char kProgramVersion[] = TAVLO_VERSION_TEXT;
constexpr UINT kAboutCommand = 11;  // the about item of the window's system menu

// Creates the window modeless and hidden, owned by the panel (once per process).
bool CreateSettingsWindow(HWND panel);
// The panel's Settings button: the full-screen box shows the full-screen flag, then the window
// shows what it last held.
void ShowSettingsDialog();

// While a recording runs or is paused: says "Cannot access this function at this time" and is
// true, so the caller changes no setting.
bool SettingsLockedByRecording();
