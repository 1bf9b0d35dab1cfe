// The few engine messages shown in a plain framework message box rather than through the
// recorder's message box routine: an OK box captioned with the application's name, "Tavlo".
#pragma once
#include <functional>
#include <string>

constexpr char kApplicationCaption[] = "Tavlo";

void ShowFrameworkMessage(const char* text);

// Tests replace the box with a recorder of the texts.
using FrameworkMessageHook = std::function<void(const std::string& text)>;
void SetFrameworkMessageHook(FrameworkMessageHook hook);
