// The stand-in programs' own command line as UTF-8 arguments, split as Windows splits it
// (CommandLineToArgvW), without the program's name whether or not the line carries it.
#pragma once
#include <string>
#include <vector>

namespace peers {

std::vector<std::string> ProgramArguments();
std::string Utf8(const std::wstring& text);
std::wstring Wide(const std::string& utf8);
// One line of diagnostics on the debugger output (WINEDEBUG=+debugstr shows it).
void DebugLine(const char* format, ...);

}  // namespace peers
