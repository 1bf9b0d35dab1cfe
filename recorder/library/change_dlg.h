// "Change Item": the browser's modal dialog for a file's new name.
#pragma once
#include <string>

#include "ui/dialog.h"

class ChangeDlg : public Dialog {
 public:
  explicit ChangeDlg(std::string text);
  const std::string& text() const { return text_; }

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  std::string text_;
};
