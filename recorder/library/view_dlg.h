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
  void DeleteFiles();
  void OpenOutputFolder();

  std::string folder_;
  std::vector<BrowserItem> items_;  // indexed by each row's lParam
  int columns_ = 0;                 // columns made by the last listing
};

// Opens the browser on the recordings folder, or gives it the focus when it is open.
void OpenBrowser();
// Gives the browser the focus; false when it is not open.
bool FocusBrowser();
HWND BrowserWindow();
