#include "recorder/settings/folder_browser.h"

#include <shlobj.h>

namespace {

int CALLBACK BrowseCallback(HWND browser, UINT msg, LPARAM lp, LPARAM data) {
  switch (msg) {
    case BFFM_INITIALIZED: {
      const auto* current = reinterpret_cast<const std::string*>(data);
      if (!current->empty())
        SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(current->c_str()));
      break;
    }
    case BFFM_SELCHANGED: {
      char path[MAX_PATH] = {};
      if (!SHGetPathFromIDListA(reinterpret_cast<PCIDLIST_ABSOLUTE>(lp), path)) path[0] = '\0';
      SendMessageA(browser, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(path));
      break;
    }
  }
  return 0;
}

}  // namespace

bool BrowseForRecordingsFolder(HWND owner, const std::string& current, std::string& chosen) {
  BROWSEINFOA info = {};
  info.hwndOwner = owner;
  info.lpszTitle = "Recordings directory";
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
  info.lpfn = BrowseCallback;
  info.lParam = reinterpret_cast<LPARAM>(&current);
  PIDLIST_ABSOLUTE item = SHBrowseForFolderA(&info);
  if (!item) return false;
  char path[MAX_PATH] = {};
  const bool isFolder = SHGetPathFromIDListA(item, path) != FALSE;
  CoTaskMemFree(item);
  if (!isFolder || !path[0]) return false;  // a virtual folder: nothing to record into
  chosen = path;
  return true;
}
