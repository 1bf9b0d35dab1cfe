// The hints window `DetailsDlg` (template 152, "Hints") with one of the five hint texts, and the
// about box (template 100, "About Vendral").
#pragma once
#include "ui/dialog.h"

enum class Hint { kVideoAcceleration = 1, kAudio, kVideoFormats, kHardwareAcceleration, kUad };

// The text a hint button shows.
const char* HintText(Hint hint);

class DetailsDlg : public Dialog {
 public:
  explicit DetailsDlg(const char* text);

 protected:
  BOOL OnInitDialog() override;

 private:
  const char* text_;
};

// Both modal over the owner.
void ShowHint(HWND owner, Hint hint);
void ShowAboutBox(HWND owner);
