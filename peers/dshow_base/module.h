// Module-wide bookkeeping for DllCanUnloadNow, the DLL's handle, and debug output.
#pragma once
#include <windows.h>

namespace dsb {

// Every COM object of the module counts itself alive from construction to destruction.
void ObjectCreated();
void ObjectDestroyed();
// IClassFactory::LockServer.
void LockModule(bool lock);
bool CanUnload();

HMODULE ModuleHandle();
void SetModuleHandle(HMODULE module);

// Formats a line to the system debugger output (what stand-ins report to tests and logs).
void DebugLog(const wchar_t* format, ...);

}  // namespace dsb
