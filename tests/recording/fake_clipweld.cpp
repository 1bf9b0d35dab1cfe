// A clipweld that fails, for the tests of what a failed join leaves: it writes its command line
// (UTF-16, as received) to TAVLO_FAKE_CLIPWELD_LOG and then, by TAVLO_FAKE_CLIPWELD_MODE,
// "fail": half an output and exit code 1; "first": the first input alone as the output and exit
// code 0 (a joiner that dropped the second input).
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

std::wstring Env(const wchar_t* name) {
  wchar_t value[1024] = {};
  const DWORD n = GetEnvironmentVariableW(name, value, 1024);
  return n && n < 1024 ? value : L"";
}

bool WriteBytes(const std::wstring& path, const void* data, DWORD size) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(f, data, size, &written, nullptr) && written == size;
  CloseHandle(f);
  return ok;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const wchar_t* line = GetCommandLineW();
  const std::wstring log = Env(L"TAVLO_FAKE_CLIPWELD_LOG");
  if (!log.empty()) WriteBytes(log, line, DWORD(wcslen(line) * sizeof(wchar_t)));

  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW((std::wstring(L"clipweld.exe") + line).c_str(), &argc);
  std::wstring output, first;
  for (int i = 1; argv && i + 1 < argc; ++i) {
    if (std::wstring(argv[i]) == L"-o") output = argv[i + 1];
    if (std::wstring(argv[i]) == L"-i1") first = argv[i + 1];
  }
  if (argv) LocalFree(argv);

  const std::wstring mode = Env(L"TAVLO_FAKE_CLIPWELD_MODE");
  if (mode == L"first") return CopyFileW(first.c_str(), output.c_str(), FALSE) ? 0 : 2;
  static const char half[4096] = {};
  WriteBytes(output, half, sizeof half);
  return 1;
}
