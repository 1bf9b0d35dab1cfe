// Registered window messages: the same name gives the same number in every process.
#pragma once
#include "ui/win.h"

inline UINT RegisteredMessage(const char* name) { return RegisterWindowMessageA(name); }
