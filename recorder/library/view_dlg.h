// The saved recordings browser: the recordings folder's files in a list, with play, rename,
// delete and open-folder. At most one exists; it deletes itself when closed.
#pragma once
#include <string>
#include <vector>

#include "recorder/library/browser_items.h"
#include "ui/dialog.h"

class ViewDlg : public Dialog {
 public:
  ViewDlg();

  // Lists the folder again: every file (no folders) with its size and last write time, newest
  // first.
  void Listing();
  // Lists the folder again keeping the user's sort column and selection (by name); while a
  // rename or delete waits for the user, once that is done.
  void Refresh();

 protected:
  BOOL OnInitDialog() override;
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result) override;
  void OnOK() override {}  // Enter does nothing
  void OnCancel() override;
  void OnDestroyed() override;

 private:
  HWND list() const { return Item(1045); }
  std::string PathOf(const std::string& name) const;
  int FirstSelected() const;  // -1 (after "No items selected") when none
  void SortBy(int column);
  void ContextMenu(POINT clickInList);
  void PlayFile();
  void ChangeFileName();
  // True, after telling the user why, when the recording needs `from` or will write `to`.
  bool RenameRefused(const std::string& from, const std::string& to);
  void DeleteFiles();
  void OpenOutputFolder();

  // Marks a command that waits for the user (its dialog or question dispatches messages): a
  // refresh then waits for it, so the rows it works on stay the same.
  struct Busy {
    explicit Busy(ViewDlg& d) : dlg(d) { ++dlg.busy_; }
    ~Busy();
    ViewDlg& dlg;
  };

  std::string folder_;
  int sortColumn_ = kColumnModified;
  int busy_ = 0;
  bool refreshPending_ = false;
  std::vector<BrowserItem> items_;  // indexed by each row's lParam
  int columns_ = 0;                 // columns made by the last listing
};

// Opens the browser on the recordings folder, or gives it the focus when it is open.
void OpenBrowser();
// Has an open browser list the folder again (a recording has ended); returns at once.
void RefreshBrowser();
// Gives the browser the focus; false when it is not open.
bool FocusBrowser();
HWND BrowserWindow();
