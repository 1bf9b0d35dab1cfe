// Every message of the recorder: an ownerless, task-modal, topmost box captioned "Tavlo Message".
#pragma once
#include <functional>
#include <string>

// buttons: MB_OK or MB_YESNO. Returns the button pressed (IDOK, IDYES, IDNO).
int ShowMessage(const char* text, unsigned buttons = 0 /* MB_OK */);

// printf-style convenience for the messages that carry a value.
int ShowMessageF(unsigned buttons, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Unit tests replace the box with a recorder of (text, buttons) that answers as scripted.
using MessageBoxHook = std::function<int(const std::string& text, unsigned buttons)>;
void SetMessageBoxHook(MessageBoxHook hook);
