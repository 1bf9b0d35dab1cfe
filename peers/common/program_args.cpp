#include "peers/common/program_args.h"

#include "ui/win.h"
#include <shellapi.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace peers {

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr,
                        nullptr);
  return out;
}

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
  return out;
}

std::vector<std::string> ProgramArguments() {
  // A process started with only the parameters as its command line (" -o ...") has no program
  // name in front. A placeholder name makes CommandLineToArgvW read every real argument by
  // the rules of arguments; a real program name then comes second and is dropped by the
  // option parser (it is the one argument that does not start with a dash).
  std::wstring line = L"x ";
  line += GetCommandLineW();
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
  std::vector<std::string> args;
  if (!argv) return args;
  for (int i = 1; i < count; ++i) args.push_back(Utf8(argv[i]));
  LocalFree(argv);
  return args;
}

void DebugLine(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text - 2, format, args);
  va_end(args);
  size_t n = strlen(text);
  text[n] = '\n';
  text[n + 1] = '\0';
  OutputDebugStringA(text);
}

}  // namespace peers
