/*
 * Ties a Windows dialog to a Dialog object. DoModal or CreateModeless passes the object through
 * WM_INITDIALOG, and Proc stores it in DWLP_USER and routes later messages to the virtual
 * OnMessage. On WM_NCDESTROY, Proc clears that link, unregisters a modeless dialog and calls
 * OnDestroyed.
 */
#include "ui/dialog.h"

#include "ui/app.h"
#include "ui/controls.h"

Dialog::~Dialog() {
  // DWLP_USER is cleared first, so Proc finds no object while DestroyWindow sends its messages.
  // That also means Proc will not unregister the dialog, so it is done here.
  if (hwnd_ && !modal_) {
    SetWindowLongPtrA(hwnd_, DWLP_USER, 0);
    UnregisterModelessDialog(hwnd_);
    DestroyWindow(hwnd_);
  }
}

INT_PTR Dialog::DoModal(HWND owner) {
  // Set before the window exists, so Proc and End already see the right mode while WM_INITDIALOG
  // runs.
  modal_ = true;
  return DialogBoxParamA(AppInstance(), MAKEINTRESOURCEA(templateId_), owner, &Dialog::Proc,
                         reinterpret_cast<LPARAM>(this));
}

bool Dialog::CreateModeless(HWND owner) {
  modal_ = false;
  HWND h = CreateDialogParamA(AppInstance(), MAKEINTRESOURCEA(templateId_), owner, &Dialog::Proc,
                              reinterpret_cast<LPARAM>(this));
  if (!h) return false;
  // Registered so that DispatchWithDialogs gives it keyboard navigation until Proc unregisters it
  // on WM_NCDESTROY.
  RegisterModelessDialog(h);
  return true;
}

std::string Dialog::ItemText(int id) const {
  HWND item = Item(id);
  return item ? WindowText(item) : std::string();
}

void Dialog::End(INT_PTR code) {
  // A modeless dialog has no modal loop to end, so it is destroyed instead.
  if (modal_)
    EndDialog(hwnd_, code);
  else
    DestroyWindow(hwnd_);
}

bool Dialog::OnMessage(UINT msg, WPARAM wp, LPARAM, INT_PTR& result) {
  // Only clicks of IDOK and IDCANCEL are handled here; subclasses that override OnMessage can fall
  // back to this.
  if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED) {
    if (LOWORD(wp) == IDOK) { OnOK(); result = TRUE; return true; }
    if (LOWORD(wp) == IDCANCEL) { OnCancel(); result = TRUE; return true; }
  }
  return false;
}

INT_PTR CALLBACK Dialog::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // WM_INITDIALOG's lParam is the this pointer given at creation; it is saved before OnInitDialog
  // runs, so later messages find the object.
  if (msg == WM_INITDIALOG) {
    auto* self = reinterpret_cast<Dialog*>(lp);
    self->hwnd_ = hwnd;
    SetWindowLongPtrA(hwnd, DWLP_USER, lp);
    return self->OnInitDialog();
  }
  auto* self = reinterpret_cast<Dialog*>(GetWindowLongPtrA(hwnd, DWLP_USER));
  // Messages that arrive before WM_INITDIALOG, or after the link is cleared, get default handling.
  if (!self) return FALSE;
  INT_PTR result = FALSE;
  bool handled = self->OnMessage(msg, wp, lp, result);
  // OnMessage has already seen WM_NCDESTROY. The object is unlinked before OnDestroyed, which may
  // delete it, and nothing uses self after that call.
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtrA(hwnd, DWLP_USER, 0);
    if (!self->modal_) UnregisterModelessDialog(hwnd);
    self->hwnd_ = nullptr;
    self->OnDestroyed();
    return FALSE;
  }
  return handled ? result : FALSE;
}
