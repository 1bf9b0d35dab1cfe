// Diagnostic trace: formatted lines to the debugger output (no trace window is ever created).
// Tests install a sink to read the lines.
#pragma once
#include <functional>
#include <string>

void Trace(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

using TraceSink = std::function<void(const std::string&)>;
void SetTraceSink(TraceSink sink);  // empty sink: back to the debugger output only
