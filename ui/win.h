// The one way the programs include the Windows headers.
#pragma once
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define STRSAFE_NO_DEPRECATE
#include <windows.h>
