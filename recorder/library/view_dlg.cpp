/*
 * Shows a modeless browser over the saved recordings folder, with one list-view row per file
 * (name, type, size, modified time), and lets the user play, rename or delete the files or open
 * the folder in the shell. Each listing rebuilds `items_` from the disk, and each row's lParam is
 * its index in `items_`, so sorting only reorders rows and never moves items. Commands that wait
 * for the user hold a `Busy` counter; a `Refresh` that arrives meanwhile (posted by
 * `RefreshBrowser` when a recording ends) is only marked pending and runs when the last `Busy`
 * ends. `g_viewDlg` tracks the single instance: `OpenBrowser` allocates it and `OnDestroyed`
 * clears the pointer and deletes the object.
 */
#include "recorder/library/view_dlg.h"

#include "ui/win.h"
#include <commctrl.h>
#include <mbstring.h>
#include <shellapi.h>

#include "recorder/app/main_frame.h"
#include "recorder/app/panel_services.h"
#include "recorder/app/status_line.h"
#include "recorder/engine/folder_checks.h"
#include "recorder/engine/pause_join.h"
#include "recorder/engine/recording_files_in_use.h"
#include "recorder/engine/recording_state.h"
#include "recorder/library/browser_rules.h"
#include "recorder/library/change_dlg.h"
#include "recorder/resources/resource_ids.h"
#include "recorder/settings/settings_file.h"
#include "ui/app.h"
#include "ui/controls.h"
#include "ui/handles.h"
#include "ui/message_box.h"
#include "ui/path_split.h"

namespace {

// The one open browser, or null. `OpenBrowser` sets it, `OnDestroyed` clears it, and
// `BrowserWindow`, `FocusBrowser` and `RefreshBrowser` reach the dialog only through it.
ViewDlg* g_viewDlg = nullptr;

// Posted by RefreshBrowser: the listing runs from the browser's own message handling.
constexpr UINT kRefreshMessage = WM_APP + 21;

// Used both as the list's background and as its text background, so the cells and the empty area
// match.
constexpr COLORREF kListColour = RGB(224, 240, 255);

constexpr int kNamesShown = 5;  // file names a message lists before "..."

struct ColumnSpec {
  const char* heading;
  int width;
};
// Widths at 96 dots per inch, scaled to the screen's setting.
constexpr ColumnSpec kColumns[kColumnCount] = {
    {"File Name", 140}, {"Type", 50}, {"Size (MB)", 70}, {"Modified", 100}};

// Names compare as the system does for its code page (a trail byte is not a letter).
int MultibyteCompareNoCase(const char* a, const char* b) {
  return _mbsicmp(reinterpret_cast<const unsigned char*>(a),
                  reinterpret_cast<const unsigned char*>(b));
}

// Joins the two 32-bit halves into one 100-nanosecond count, so times compare and sort as plain
// integers.
int64_t FileTimeValue(const FILETIME& t) {
  return int64_t((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}

// Reverses `FileTimeValue`. A value that `FileTimeToSystemTime` rejects yields an empty stamp, not
// an error.
LocalStamp StampOf(int64_t local) {
  FILETIME t = {DWORD(uint64_t(local)), DWORD(uint64_t(local) >> 32)};
  SYSTEMTIME s = {};
  if (!FileTimeToSystemTime(&t, &s)) return {};
  return {s.wMonth, s.wDay, s.wHour, s.wMinute};
}

// Size and last write time from the file itself; a file that cannot be opened (one being
// written without shared reading, say) keeps what the directory listing says.
void ReadFileFacts(const std::string& path, const WIN32_FIND_DATAA& found, BrowserItem& item) {
  // The directory listing's figures are the fallback; the open file's own figures replace them
  // only where each call succeeds.
  item.size = (uint64_t(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
  FILETIME written = found.ftLastWriteTime;
  FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file) {
    LARGE_INTEGER size = {};
    if (GetFileSizeEx(file.get(), &size)) item.size = uint64_t(size.QuadPart);
    FILETIME t = {};
    if (GetFileTime(file.get(), nullptr, nullptr, &t)) written = t;
  }
  FILETIME local = {};
  // Converted to local time so the Modified column matches the user's clock; if the conversion
  // fails, the UTC value is kept.
  item.modified = FileTimeToLocalFileTime(&written, &local) ? FileTimeValue(local)
                                                            : FileTimeValue(written);
}

void SetCell(HWND list, int row, int column, const std::string& text) {
  ListView_SetItemText(list, row, column, const_cast<char*>(text.c_str()));
}

// `ListView_SortItems` passes this by address through its lParam. It can live on `SortBy`'s stack
// because the sort calls `CompareRows` before it returns.
struct SortContext {
  const std::vector<BrowserItem>* items;
  int column;
};

// `a` and `b` are the rows' lParams, that is, indexes into `items_`, not row positions.
int CALLBACK CompareRows(LPARAM a, LPARAM b, LPARAM context) {
  const auto* c = reinterpret_cast<const SortContext*>(context);
  return CompareItems((*c->items)[size_t(a)], (*c->items)[size_t(b)], c->column,
                      MultibyteCompareNoCase);
}

// The recordings folder as a listing may use it; false after telling the user what is missing.
bool UsableRecordingsFolder(const std::string& folder) {
  // Problems that have their own message are reported first; a folder that merely does not exist
  // gets the generic message.
  const FolderProblem problem = RecordingsFolderProblem(folder);
  if (problem != FolderProblem::kNone) {
    ShowMessage(FolderProblemText(problem, folder).c_str());
    return false;
  }
  if (!FolderExists(folder)) {
    ShowMessageF(MB_OK, "Cannot find directory %s", folder.c_str());
    return false;
  }
  return true;
}

// After the browser has gone: show the chosen file and play it as the panel's Play button does.
void PlayChosen(const std::string& path) {
  // The ANSI path is widened with the system code page. A failed conversion (including a path too
  // long for the buffer) plays nothing.
  wchar_t wide[1000] = {};
  if (!MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, 1000)) return;
  SetCurrentFileWide(wide);
  std::string status = "Play: ";
  status += g_currentFile.name;
  SetStatusText(status.c_str());
  IdlePlay();
}

}  // namespace

ViewDlg::ViewDlg() : Dialog(IDD_BROWSER) {}

BOOL ViewDlg::OnInitDialog() {
  // Static, so the icon is loaded once and reused by every later browser.
  static HICON icon = LoadIconA(AppInstance(), MAKEINTRESOURCEA(IDI_PROGRAM));
  SendMessageA(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  // Full-row selection lets a click in any column select the row.
  ListView_SetExtendedListViewStyle(list(), LVS_EX_FULLROWSELECT);
  Listing();
  return TRUE;
}

std::string ViewDlg::PathOf(const std::string& name) const { return folder_ + "\\" + name; }

void ViewDlg::Listing() {
  HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  HWND lv = list();
  ListView_DeleteAllItems(lv);
  // Only columns counted in `columns_` are removed, so a column that failed to insert last time is
  // never deleted.
  for (; columns_ > 0; --columns_) ListView_DeleteColumn(lv, 0);
  items_.clear();
  // The folder is read from the settings on every listing, so a changed setting takes effect on
  // the next refresh.
  folder_ = g_settings.recordingFolder;

  ListView_SetBkColor(lv, kListColour);
  ListView_SetTextBkColor(lv, kListColour);
  ListView_SetTextColor(lv, RGB(0, 0, 0));
  for (int c = 0; c < kColumnCount; ++c) {
    LVCOLUMNA column = {};
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = LVCFMT_LEFT;
    column.cx = ScaleToScreenDpi(kColumns[c].width);
    column.pszText = const_cast<char*>(kColumns[c].heading);
    column.iSubItem = c;
    // Counted only on success, so the next listing deletes exactly the columns that exist.
    if (ListView_InsertColumn(lv, c, &column) >= 0) ++columns_;
  }
  // The folder line is set before the folder is checked, so the user sees which folder was tried
  // even when the listing stops.
  const std::string line = "Saved recordings folder (" + folder_ + ")";
  SetItemText(IDC_BROWSER_FOLDER, line.c_str());

  // Without a folder of its own the pattern would list the current drive's root or folder.
  if (!UsableRecordingsFolder(folder_)) {
    SetCursor(old);
    return;
  }
  WIN32_FIND_DATAA found = {};
  // The pattern matches every entry, including "." and "..", which the directory test below skips.
  FindHandle find(FindFirstFileA((folder_ + "\\*.*").c_str(), &found));
  if (!find) {
    SetCursor(old);
    ShowMessageF(MB_OK, "Cannot find directory %s", folder_.c_str());
    return;
  }
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    BrowserItem item;
    item.name = found.cFileName;
    item.type = TypeOfName(item.name);
    ReadFileFacts(PathOf(item.name), found, item);
    // The item is stored before its row is inserted, so `items_.size() - 1` is its index. If the
    // insertion fails, the item stays in `items_` with no row pointing to it.
    items_.push_back(item);

    LVITEMA row = {};
    row.mask = LVIF_TEXT | LVIF_PARAM;
    // Each row is appended at the end; the final order comes from the sort after the loop.
    row.iItem = ListView_GetItemCount(lv);
    row.pszText = const_cast<char*>(item.name.c_str());
    row.lParam = LPARAM(items_.size() - 1);
    const int at = ListView_InsertItem(lv, &row);
    if (at < 0) continue;
    if (!item.type.empty()) SetCell(lv, at, kColumnType, item.type);
    SetCell(lv, at, kColumnSize, SizeText(item.size));
    SetCell(lv, at, kColumnModified, ModifiedText(StampOf(item.modified)));
  } while (FindNextFileA(find.get(), &found));
  // The new listing is sorted by Modified. The direction comes from `CompareItems`, and this call
  // resets `sortColumn_`.
  SortBy(kColumnModified);
  SetCursor(old);
}

// Finds a row's item through its lParam. Returns null when the row cannot be read or the index is
// past the end of `items_`.
static BrowserItem* ItemOfRow(HWND lv, std::vector<BrowserItem>& items, int row) {
  LVITEMA item = {};
  item.mask = LVIF_PARAM;
  item.iItem = row;
  if (!ListView_GetItem(lv, &item) || size_t(item.lParam) >= items.size()) return nullptr;
  return &items[size_t(item.lParam)];
}

void ViewDlg::Refresh() {
  // While a command is waiting for the user, rebuilding would invalidate the row and item it
  // holds, so the refresh is deferred to `Busy`'s destructor.
  if (busy_) {
    refreshPending_ = true;
    return;
  }
  refreshPending_ = false;
  // The selection is saved by name because the rebuild renumbers both rows and items.
  std::vector<std::string> selected;
  HWND lv = list();
  for (int row = ListView_GetNextItem(lv, -1, LVNI_SELECTED); row >= 0;
       row = ListView_GetNextItem(lv, row, LVNI_SELECTED))
    if (const BrowserItem* item = ItemOfRow(lv, items_, row)) selected.push_back(item->name);
  // Saved before `Listing`, which ends by sorting by Modified and overwriting `sortColumn_`.
  const int column = sortColumn_;
  Listing();
  SortBy(column);
  // Every row is checked against every saved name, so each listed file that had the same name is
  // selected again.
  for (int row = 0; row < ListView_GetItemCount(lv); ++row) {
    const BrowserItem* item = ItemOfRow(lv, items_, row);
    if (!item) continue;
    for (const std::string& name : selected)
      if (name == item->name) ListView_SetItemState(lv, row, LVIS_SELECTED, LVIS_SELECTED);
  }
}

ViewDlg::Busy::~Busy() {
  // Only the last `Busy` to end runs the pending refresh, and only while the window still exists.
  if (--dlg.busy_ == 0 && dlg.refreshPending_ && dlg.hwnd()) dlg.Refresh();
}

void ViewDlg::SortBy(int column) {
  sortColumn_ = column;
  SortContext context = {&items_, column};
  // Runs synchronously, so `context` stays valid for every comparison.
  ListView_SortItems(list(), CompareRows, reinterpret_cast<LPARAM>(&context));
}

int ViewDlg::FirstSelected() const {
  const int row = ListView_GetNextItem(list(), -1, LVNI_SELECTED);
  if (row < 0) ShowMessage("No items selected");
  return row;
}

void ViewDlg::PlayFile() {
  const int row = FirstSelected();
  if (row < 0) return;
  // While a recording owns the graph and its file, a browsed file takes neither.
  if (RecordingNeedsItsFiles()) {
    ShowMessage("Cannot access this function at this time");
    return;
  }
  const BrowserItem* item = ItemOfRow(list(), items_, row);
  if (!item) return;
  // The path is built before `End`, because `item` belongs to `items_`, which goes away with the
  // dialog.
  const std::string path = PathOf(item->name);
  End(IDCANCEL);  // the browser is gone from here on
  PlayChosen(path);
}

void ViewDlg::ChangeFileName() {
  const int row = FirstSelected();
  if (row < 0) return;
  // Not const: after a successful rename, the item's name and type are updated in place.
  BrowserItem* item = ItemOfRow(list(), items_, row);
  if (!item) return;
  const std::string from = PathOf(item->name);
  // A file the recording needs keeps its name; there is no point asking for a new one.
  if (RenameRefused(from, std::string())) return;
  // `ChangeDlg` dispatches messages while it is open. Holding `Busy` keeps `item` and `row` valid
  // until this method returns, and any refresh that arrives meanwhile runs then.
  Busy busy(*this);
  ChangeDlg change(item->name);
  if (change.DoModal(hwnd()) != IDOK) return;
  const std::string to = PathOf(change.text());
  // Asked again: a recording may have started while the dialog was open.
  if (RenameRefused(from, to)) return;
  // A plain rename: it never replaces a file that has the new name.
  if (!AcceptableFileName(change.text()) || !MoveFileA(from.c_str(), to.c_str())) {
    ShowMessage("Could not rename file");
    return;
  }
  // Only this row is updated; the sort is not reapplied, so the row keeps its place.
  item->name = change.text();
  item->type = TypeOfName(item->name);
  SetCell(list(), row, kColumnName, item->name);
  SetCell(list(), row, kColumnType, item->type);
}

bool ViewDlg::RenameRefused(const std::string& from, const std::string& to) {
  // The in-use list is read now, so a recording that has just started is taken into account.
  const FileRefusal refusal = RenameRefusal(from, to, RecordingFilesInUse());
  if (refusal == FileRefusal::kNone) return false;
  ShowMessage(RenameRefusalText(refusal, std::string(NameAfterLastBackslash(from)),
                                std::string(NameAfterLastBackslash(to)))
                  .c_str());
  return true;
}

void ViewDlg::DeleteFiles() {
  const int count = int(ListView_GetSelectedCount(list()));
  if (count == 0) {
    ShowMessage("No items selected");
    return;
  }
  // Held across the question box and the deletions, so no refresh rebuilds the rows while the
  // selection is being walked.
  Busy busy(*this);
  if (ShowMessageF(MB_YESNO, "Permanently delete %d file(s) ?", count) != IDYES) return;
  std::string failed;
  int failures = 0;
  std::vector<std::string> needed;
  int neededCount = 0;
  // Read once, after the user answers, and used for the whole batch.
  const std::vector<std::string> inUse = RecordingFilesInUse();
  for (int row = ListView_GetNextItem(list(), -1, LVNI_SELECTED); row >= 0;
       row = ListView_GetNextItem(list(), row, LVNI_SELECTED)) {
    const BrowserItem* item = ItemOfRow(list(), items_, row);
    if (!item) continue;
    const std::string path = PathOf(item->name);
    if (DeleteRefusal(path, inUse) != FileRefusal::kNone) {
      // Every refused file is counted, but only the first `kNamesShown` names are kept: for
      // example, 7 refusals give `neededCount` 7 and a list of 5 names.
      if (neededCount++ < kNamesShown) needed.push_back(item->name);
    } else if (!DeleteFileA(path.c_str())) {
      // Each of the first five failed names goes on its own line; the message adds "..." when
      // `failures` exceeds five.
      if (failures++ < kNamesShown) failed += "\r\n" + item->name;
    }
  }
  // The list is rebuilt once, after the loop, so the rows stay valid while the selection is
  // walked. The selection does not survive the rebuild.
  Listing();
  if (neededCount) ShowMessage(DeleteRefusalText(neededCount, needed).c_str());
  if (failures)
    ShowMessageF(MB_OK, "Could not delete %d file(s):%s%s", failures, failed.c_str(),
                 failures > kNamesShown ? "\r\n..." : "");
}

void ViewDlg::OpenOutputFolder() {
  // The same checks as a listing, so the shell is never asked to open a folder that is unusable or
  // missing.
  if (!UsableRecordingsFolder(g_settings.recordingFolder)) return;
  ShellExecuteA(nullptr, "open", g_settings.recordingFolder, nullptr, nullptr, SW_SHOWNORMAL);
}

void ViewDlg::ContextMenu(POINT click) {
  // Loaded once and kept for later menus; the popup shown is the menu's first submenu.
  static HMENU menu = LoadMenuA(AppInstance(), MAKEINTRESOURCEA(IDM_BROWSER_ITEM));
  HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
  if (!popup) return;
  RECT lv = {};
  GetWindowRect(list(), &lv);
  // `ptAction` is in list coordinates. Adding the list's window rectangle gives a screen point,
  // and the -10 lifts the menu slightly above the click.
  TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, click.x + lv.left, click.y + lv.top - 10,
                 0, hwnd(), nullptr);
}

void ViewDlg::OnCancel() {
  End(IDCANCEL);
  // The panel is repainted after the browser ends.
  RepaintPanel();
}

void ViewDlg::OnDestroyed() {
  // The global is cleared before the delete, so `BrowserWindow` never hands out a freed object.
  if (g_viewDlg == this) g_viewDlg = nullptr;
  delete this;
}

bool ViewDlg::OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result) {
  if (msg == kRefreshMessage) {
    Refresh();
    return true;
  }
  if (msg == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lp);
    // Notifications from other controls are left unhandled here.
    if (header->idFrom != IDC_BROWSER_LIST) return false;
    switch (header->code) {
      case LVN_COLUMNCLICK:
        // `iSubItem` is the clicked column's index, which is the column value `CompareItems`
        // receives.
        SortBy(reinterpret_cast<const NMLISTVIEW*>(lp)->iSubItem);
        return true;
      case NM_DBLCLK:
        // A double click on empty space (`iItem` -1) plays nothing.
        if (reinterpret_cast<const NMITEMACTIVATE*>(lp)->iItem >= 0) PlayFile();
        return true;
      case NM_RCLICK: {
        const auto* click = reinterpret_cast<const NMITEMACTIVATE*>(lp);
        if (click->iItem >= 0) ContextMenu(click->ptAction);
        return true;
      }
    }
    return false;
  }
  // Notification code 0 covers both menu picks and button clicks; other notification codes go to
  // `Dialog`.
  if (msg == WM_COMMAND && HIWORD(wp) == 0) {
    switch (LOWORD(wp)) {
      case ID_BROWSER_PLAY: PlayFile(); return true;
      case ID_BROWSER_RENAME: ChangeFileName(); return true;
      case ID_BROWSER_DELETE: DeleteFiles(); return true;
      case ID_BROWSER_OPEN_FOLDER: OpenOutputFolder(); return true;
    }
  }
  return Dialog::OnMessage(msg, wp, lp, result);
}

void OpenBrowser() {
  // Only one browser at a time: an open one just gets the focus.
  if (FocusBrowser()) return;
  auto* dlg = new ViewDlg();
  g_viewDlg = dlg;
  if (!dlg->CreateModeless(g_mainFrame)) {
    // If creation fails, the global is cleared and the object is freed here.
    g_viewDlg = nullptr;
    delete dlg;
    return;
  }
  ShowWindow(dlg->hwnd(), SW_SHOW);
}

void RefreshBrowser() {
  // Posted rather than sent, so the caller returns at once and the listing runs inside the
  // browser's own message handling.
  if (HWND w = BrowserWindow()) PostMessageA(w, kRefreshMessage, 0, 0);
}

bool FocusBrowser() {
  HWND w = BrowserWindow();
  if (!w) return false;
  // A minimised browser is restored first, so the focus goes to a visible window.
  if (IsIconic(w)) ShowWindow(w, SW_RESTORE);
  SetFocus(w);
  return true;
}

HWND BrowserWindow() { return g_viewDlg ? g_viewDlg->hwnd() : nullptr; }
