/*
 * Counts live objects and server locks so that CanUnload is true only when both are zero, stores
 * the DLL handle, and writes formatted debug lines.
 */
#include "peers/dshow_base/module.h"

#include <atomic>
#include <cstdarg>
#include <cwchar>

namespace dsb {
namespace {
std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};
HMODULE g_module = nullptr;
}  // namespace

void ObjectCreated() { ++g_objects; }
void ObjectDestroyed() { --g_objects; }
void LockModule(bool lock) {
  if (lock)
    ++g_locks;
  else
    --g_locks;
}
bool CanUnload() { return g_objects == 0 && g_locks == 0; }

HMODULE ModuleHandle() { return g_module; }
void SetModuleHandle(HMODULE module) { g_module = module; }

void DebugLog(const wchar_t* format, ...) {
  wchar_t line[1024];
  va_list args;
  va_start(args, format);
  // At most 1022 characters are written, so even after truncation the newline and terminator at n
  // and n + 1 fit in 1024.
  int n = _vsnwprintf(line, 1022, format, args);
  va_end(args);
  if (n < 0) n = 1021;  // truncated: still end the line
  line[n] = L'\n';
  line[n + 1] = 0;
  // The narrow call: Wine's debugger channel (WINEDEBUG=+debugstr) shows only that one.
  char narrow[3 * 1024];
  // Three bytes per UTF-16 unit covers the widest UTF-8 form, so the converted line always fits.
  if (WideCharToMultiByte(CP_UTF8, 0, line, -1, narrow, sizeof narrow, nullptr, nullptr) > 0)
    OutputDebugStringA(narrow);
}

}  // namespace dsb
