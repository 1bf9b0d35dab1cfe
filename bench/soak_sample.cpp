// Benchmark helper for bench/soak.sh: one line per process of this Wine prefix whose image name
// is given (every process when none is), "name pid handles private_kb working_set_kb", from the
// system's process list (the list Task Manager reads; under Wine the handle counts come from
// the wineserver). Exit code 1 when the list cannot be read.
//   bench_soak_sample [NAME.exe...]
#include "ui/win.h"

#include <winternl.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

bool Wanted(const wchar_t* name, int argc, wchar_t** argv) {
  if (argc < 2) return true;
  for (int i = 1; i < argc; ++i)
    if (_wcsicmp(name, argv[i]) == 0) return true;
  return false;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<unsigned char> list(256 * 1024);
  NTSTATUS status;
  ULONG needed = 0;
  // The list grows between calls: retry with room to spare.
  while ((status = NtQuerySystemInformation(SystemProcessInformation, list.data(), ULONG(list.size()),
                                            &needed)) == NTSTATUS(0xC0000004L) /* length mismatch */)
    list.resize(list.size() * 2 > needed + 65536 ? list.size() * 2 : needed + 65536);
  if (status < 0) {
    std::printf("error: NtQuerySystemInformation 0x%08lx\n", static_cast<unsigned long>(status));
    return 1;
  }
  for (size_t at = 0;;) {
    const auto* p = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(list.data() + at);
    std::wstring name(p->ImageName.Buffer ? p->ImageName.Buffer : L"", p->ImageName.Length / sizeof(wchar_t));
    if (!name.empty() && Wanted(name.c_str(), argc, argv))
      std::printf("%ls %llu %lu %llu %llu\n", name.c_str(),
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p->UniqueProcessId)),
                  static_cast<unsigned long>(p->HandleCount),
                  static_cast<unsigned long long>(p->VirtualMemoryCounters.PagefileUsage / 1024),
                  static_cast<unsigned long long>(p->VirtualMemoryCounters.WorkingSetSize / 1024));
    if (!p->NextEntryOffset) break;
    at += p->NextEntryOffset;
  }
  return 0;
}
