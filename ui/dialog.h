// Dialogs built from .rc templates, modal or modeless, with per-class message handling.
#pragma once
#include <string>

#include "ui/win.h"

class Dialog {
 public:
  explicit Dialog(int templateId) : templateId_(templateId) {}
  virtual ~Dialog();

  // Modal: returns the code given to EndDialog, or -1 when the template cannot be loaded.
  INT_PTR DoModal(HWND owner);
  // Modeless: the dialog joins the message loop's dialog list until it is destroyed.
  bool CreateModeless(HWND owner);

  HWND hwnd() const { return hwnd_; }
  HWND Item(int id) const { return GetDlgItem(hwnd_, id); }
  std::string ItemText(int id) const;
  void SetItemText(int id, const char* text) const { SetDlgItemTextA(hwnd_, id, text); }

  // Ends a modal dialog, or destroys a modeless one.
  void End(INT_PTR code);

 protected:
  virtual BOOL OnInitDialog() { return TRUE; }
  // Return true when the message was handled; result is then the dialog procedure's value.
  virtual bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result);
  virtual void OnOK() { End(IDOK); }
  virtual void OnCancel() { End(IDCANCEL); }
  // After WM_NCDESTROY of a modeless dialog: the object may delete itself here.
  virtual void OnDestroyed() {}

 private:
  static INT_PTR CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  int templateId_;
  HWND hwnd_ = nullptr;
  bool modal_ = false;
};
