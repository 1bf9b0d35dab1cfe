// Any prefix and folder listing: the unique name never holds a character Windows refuses, and a
// fitted name stays within the ANSI path.
#include <cstddef>
#include <cstdint>
#include <string>

#include "recorder/engine/file_naming_core.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  // First line: the name; further lines: the folder's entries.
  std::vector<FolderEntry> entries;
  size_t nl = text.find('\n');
  std::string name = text.substr(0, nl);
  while (nl != std::string::npos) {
    size_t next = text.find('\n', nl + 1);
    entries.push_back({text.substr(nl + 1, next == std::string::npos ? next : next - nl - 1),
                       uint32_t(entries.size() % 3 == 0 ? 0x10 : 0x20)});
    nl = next;
  }
  std::string unique = UniqueName(name, entries);
  for (char c : unique)
    if (static_cast<unsigned char>(c) < 32 || std::string("\\/:*<>|?\"").find(c) != std::string::npos)
      __builtin_trap();
  const std::string folder = "C:\\" + std::string(size % 260, 'f');
  std::string fitted = FitStem(name, folder, kMaxAnsiPath, entries);
  if (!fitted.empty() && folder.size() + 1 + UniqueName(fitted, entries).size() > kMaxAnsiPath)
    __builtin_trap();
  return 0;
}
