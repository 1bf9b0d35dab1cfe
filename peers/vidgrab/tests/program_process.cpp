/*
 * Helpers for tests that launch programs as child processes and check the files they write: UTF-8
 * and wide conversion, the program path, starting, waiting for and killing a process, the output
 * folder and expect.txt lines. ProgramProcess keeps the handles from CreateProcessW and, when
 * destroyed, ends a child still running before closing them.
 */
#include "peers/vidgrab/tests/program_process.h"

#include <cstdio>
#include <vector>

namespace peer_tests {

// Two calls: the first returns the length, the second fills the string; empty input returns at
// once.
std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring out(size_t(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), &out[0], n);
  return out;
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), &out[0], n, nullptr, nullptr);
  return out;
}

std::wstring ProgramPath(const wchar_t* name) {
  return Wide(TAVLO_PROGRAMS_DIR) + L"\\" + name + L".exe";
}

ProgramProcess::~ProgramProcess() {
  Kill();
  if (info_.hProcess) CloseHandle(info_.hProcess);
  if (info_.hThread) CloseHandle(info_.hThread);
}

bool ProgramProcess::Start(const std::wstring& program, const std::wstring& commandLine, WORD show) {
  // CreateProcessW may write into the command line, so it gets a writable copy ending in a NUL.
  std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
  line.push_back(L'\0');
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = show;
  // No handles are inherited; the process and thread handles land in info_ for Wait, Kill and the
  // destructor.
  return CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info_) != 0;
}

DWORD ProgramProcess::Wait(DWORD timeoutMs) {
  // A timeout, a failed wait or a process never started all give STILL_ACTIVE.
  if (!info_.hProcess || WaitForSingleObject(info_.hProcess, timeoutMs) != WAIT_OBJECT_0) return STILL_ACTIVE;
  DWORD code = STILL_ACTIVE;
  GetExitCodeProcess(info_.hProcess, &code);
  return code;
}

void ProgramProcess::Kill() {
  // Only a process still running is terminated, with exit code 1, then waited for up to five
  // seconds.
  if (info_.hProcess && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
    TerminateProcess(info_.hProcess, 1);
    WaitForSingleObject(info_.hProcess, 5000);
  }
}

std::wstring OutputFolder() {
  wchar_t buffer[MAX_PATH];
  DWORD n = GetEnvironmentVariableW(L"TAVLO_PROGRAMS_OUT", buffer, MAX_PATH);
  // n is the length without the NUL only when it fits; otherwise the temporary folder is used, its
  // trailing backslashes removed so callers can append "\\name".
  if (n > 0 && n < MAX_PATH) return buffer;
  n = GetTempPathW(MAX_PATH, buffer);
  std::wstring folder(buffer, n);
  while (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  return folder;
}

void Expect(const std::string& line) {
  const std::wstring path = OutputFolder() + L"\\expect.txt";
  // Opened for appending in binary mode so each line ends with a plain newline; when it cannot be
  // opened the line is dropped.
  if (FILE* f = _wfopen(path.c_str(), L"ab")) {
    fprintf(f, "%s\n", line.c_str());
    fclose(f);
  }
}

HWND WaitForWindow(const wchar_t* title, DWORD timeoutMs) {
  HWND found = nullptr;
  // found is set inside the check and stays null when the timeout passes first.
  PumpUntil(timeoutMs, [&] { return (found = FindWindowW(nullptr, title)) != nullptr; });
  return found;
}

bool FileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

uint64_t FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  // A missing file also gives 0.
  return (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace peer_tests
