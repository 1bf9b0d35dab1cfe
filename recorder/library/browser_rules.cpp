/*
 * Applies the recordings browser's rules with string work alone. The folder check looks only at
 * the first three characters. The delete and rename checks turn each path into a key with PathKey
 * and compare it, through SameFilePath, against every path in the in-use list. The text functions
 * turn each enum result into a message for the user, returning an empty string for kNone.
 */
#include "recorder/library/browser_rules.h"

#include <cstdio>

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Builds the comparison key in one pass: each separator becomes '\\', ASCII capitals become lower
// case, and the trailing trim follows. Example: "C:/Rec//A.MP4. " gives "c:\rec\a.mp4".
std::string PathKey(const std::string& path) {
  std::string key;
  for (size_t i = 0; i < path.size(); ++i) {
    char c = path[i];
    if (IsSeparator(c)) {
      // A network path's leading pair stays a pair; elsewhere a run of separators is one.
      if (i > 1 && !key.empty() && key.back() == '\\') continue;
      c = '\\';
    } else if (c >= 'A' && c <= 'Z') {
      c = char(c - 'A' + 'a');
    }
    key += c;
  }
  while (!key.empty() && (key.back() == ' ' || key.back() == '.')) key.pop_back();
  return key;
}

// A linear scan over the list; an empty list means nothing is in use.
bool InUse(const std::string& path, const std::vector<std::string>& inUse) {
  for (const std::string& file : inUse)
    if (SameFilePath(path, file)) return true;
  return false;
}

}  // namespace

FolderProblem RecordingsFolderProblem(const std::string& folder) {
  if (folder.empty()) return FolderProblem::kNotSet;
  // A drive needs a letter, a colon and then a separator, so "C:" alone or "C:rec" is
  // kNotFullPath.
  const bool drive = folder.size() >= 3 && IsLetter(folder[0]) && folder[1] == ':' &&
                     IsSeparator(folder[2]);
  // A share needs exactly two leading separators followed by something else; a third separator at
  // index 2 fails.
  const bool share = folder.size() >= 3 && IsSeparator(folder[0]) && IsSeparator(folder[1]) &&
                     !IsSeparator(folder[2]);
  return drive || share ? FolderProblem::kNone : FolderProblem::kNotFullPath;
}

std::string FolderProblemText(FolderProblem problem, const std::string& folder) {
  switch (problem) {
    case FolderProblem::kNone:
      return {};
    case FolderProblem::kNotSet:
      return "No recordings folder is set, so no recordings are listed. Choose one in Settings "
             "with \"Set output folder\".";
    case FolderProblem::kNotFullPath:
      return "The recordings folder \"" + folder +
             "\" is not a full path (a drive or a network share and its folders), so no "
             "recordings are listed. Choose one in Settings with \"Set output folder\".";
  }
  // Reached only for a value outside the enum's named cases.
  return {};
}

bool SameFilePath(const std::string& a, const std::string& b) { return PathKey(a) == PathKey(b); }

FileRefusal DeleteRefusal(const std::string& path, const std::vector<std::string>& inUse) {
  return InUse(path, inUse) ? FileRefusal::kNeededByRecording : FileRefusal::kNone;
}

// The source is checked first, so when both names are in use the result is kNeededByRecording.
FileRefusal RenameRefusal(const std::string& from, const std::string& to,
                          const std::vector<std::string>& inUse) {
  if (InUse(from, inUse)) return FileRefusal::kNeededByRecording;
  if (InUse(to, inUse)) return FileRefusal::kNameOfRecording;
  return FileRefusal::kNone;
}

std::string RenameRefusalText(FileRefusal refusal, const std::string& name,
                              const std::string& newName) {
  switch (refusal) {
    case FileRefusal::kNone:
      return {};
    case FileRefusal::kNeededByRecording:
      return "The recording in progress still needs " + name +
             " until it is stopped. The file keeps its name.";
    case FileRefusal::kNameOfRecording:
      return "The recording in progress will write a file named " + newName +
             ". Choose another name.";
  }
  return {};
}

// The heading is formatted into a 160-byte buffer. Each name then follows on its own CRLF line,
// and "..." is added when count exceeds the names listed (e.g. count 7 with 5 names).
std::string DeleteRefusalText(int count, const std::vector<std::string>& names) {
  char head[160];
  std::snprintf(head, sizeof head,
                "The recording in progress still needs %d file(s) until it is stopped. Not "
                "deleted:",
                count);
  std::string text = head;
  for (const std::string& name : names) text += "\r\n" + name;
  if (size_t(count) > names.size()) text += "\r\n...";
  return text;
}
