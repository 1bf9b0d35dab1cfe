// Replaces the message box for a test: records each (text, buttons) and answers as scripted.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "ui/message_box.h"
#include "ui/win.h"

// Installs a hook on construction that replaces the real box, and removes it on destruction.
// Scripted answers are used in order.
class MessageRecorder {
 public:
  struct Shown {
    std::string text;
    unsigned buttons;
  };
  MessageRecorder() {
    SetMessageBoxHook([this](const std::string& text, unsigned buttons) {
      shown.push_back({text, buttons});
      // With no scripted answers left, yes/no boxes get IDYES and every other box gets IDOK.
      if (answers.empty()) return buttons == MB_YESNO ? IDYES : IDOK;
      int a = answers.front();
      answers.pop_front();
      return a;
    });
  }
  ~MessageRecorder() { SetMessageBoxHook(nullptr); }
  std::vector<std::string> Texts() const {
    std::vector<std::string> t;
    for (const auto& s : shown) t.push_back(s.text);
    return t;
  }

  std::vector<Shown> shown;
  std::deque<int> answers;
};
