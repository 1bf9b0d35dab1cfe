// Naming of recording files: the candidate from the prefix and the unique "[n]" name.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct FolderEntry {
  std::string name;
  uint32_t attributes = 0;  // as the folder listing reports them
};

constexpr uint32_t kAttributeDirectory = 0x10;
constexpr size_t kMaxAnsiPath = 255;  // the ANSI copy of the current file

// ".wmv" for Windows Media 9, ".avi" for Windows Media MPEG4, ".mpg" for MPEG and unknown formats.
const char* ExtensionForProtocol(int32_t protocol);

// Full candidate path from the prefix typed by the user, before it is made unique.
std::string CandidatePath(std::string_view prefix, int32_t protocol, std::string_view folder);

// Replaces characters Windows does not accept in a file name (and the double quote, which would
// break quoted command lines) by underscores.
std::string SanitizeFileName(std::string_view name);

// Makes a file name (without folder) unique among the folder's entries.
std::string UniqueName(std::string_view name, const std::vector<FolderEntry>& entries);

// The candidate's stem cut so that "folder\stem" stays within maxPath characters once made
// unique; the extension and any "[n]" counter are kept. Returns an empty string when even a
// one-character stem cannot fit.
std::string FitStem(std::string_view stem, std::string_view folder, size_t maxPath,
                    const std::vector<FolderEntry>& entries);
