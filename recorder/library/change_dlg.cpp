/*
 * Edits a name capped at kMaxText characters: the constructor trims the first text, OnInitDialog
 * limits and fills the edit control, and OnOK reads it back, trims it and closes with IDOK.
 */
#include "recorder/library/change_dlg.h"

#include "recorder/resources/resource_ids.h"

namespace {
constexpr int kMaxText = 2047;
}

ChangeDlg::ChangeDlg(std::string text) : Dialog(IDD_CHANGE_ITEM), text_(std::move(text)) {
  if (text_.size() > kMaxText) text_.resize(kMaxText);
}

BOOL ChangeDlg::OnInitDialog() {
  SendDlgItemMessageA(hwnd(), IDC_CHANGE_TEXT, EM_LIMITTEXT, kMaxText, 0);
  SetItemText(IDC_CHANGE_TEXT, text_.c_str());
  return TRUE;
}

void ChangeDlg::OnOK() {
  text_ = ItemText(IDC_CHANGE_TEXT);
  if (text_.size() > kMaxText) text_.resize(kMaxText);
  End(IDOK);
}
