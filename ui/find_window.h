// Top-level windows are addressed by exact title, looked up before every use.
#pragma once
#include "ui/win.h"

inline HWND FindWindowByTitle(const char* title) { return FindWindowA(nullptr, title); }
inline HWND FindWindowByTitle(const wchar_t* title) { return FindWindowW(nullptr, title); }
