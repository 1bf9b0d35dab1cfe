/*
 * Builds recording file names: the candidate path from the user's prefix and format number, and a
 * unique name with a "[n]" counter worked out from a folder listing the caller supplies. FitStem
 * calls UniqueName repeatedly, shortening the stem until folder, backslash and unique name fit the
 * path limit.
 */
#include "recorder/engine/file_naming_core.h"

#include "ui/path_split.h"

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

bool Contains(std::string_view hay, std::string_view needle) {
  return hay.find(needle) != std::string_view::npos;
}

bool IsSideFile(std::string_view name) {
  return Contains(name, " (brisk).txt") || Contains(name, " (brisk).ini") ||
         Contains(name, ".inp") || Contains(name, ".ind");
}

uint32_t NumberAfterBracket(std::string_view t) {
  size_t at = t.find('[');
  uint64_t n = 0;
  for (size_t i = at + 1; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    n = n * 10 + uint64_t(t[i] - '0');
    if (n > 0x7FFFFFFEu) n = 0x7FFFFFFEu;  // keep N + 1 printable as a positive int
  }
  return uint32_t(n);
}

}  // namespace

const char* ExtensionForProtocol(int32_t protocol) {
  switch (protocol) {
    case 1: return ".wmv";
    case 3: return ".avi";
    default: return ".mpg";
  }
}

std::string CandidatePath(std::string_view prefix, int32_t protocol, std::string_view folder) {
  std::string f(folder);
  // An empty prefix, or one holding "Tavlo.", gives folder\Tavlo plus the extension; otherwise
  // "Talk" with protocol 1 in "D:\Rec" gives "D:\Rec\Talk.wmv", and a protocol outside 0 to 3 adds
  // no extension.
  if (prefix.empty() || Contains(prefix, "Tavlo."))
    return f + "\\Tavlo" + ExtensionForProtocol(protocol);
  std::string named(prefix);
  if (protocol >= 0 && protocol <= 3) named += ExtensionForProtocol(protocol);
  if (Contains(named, "://")) return named;
  return f + "\\" + named;
}

std::string SanitizeFileName(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || c == '\\' || c == '/' || c == ':' || c == '*' || c == '<' || c == '>' ||
        c == '|' || c == '?' || c == '"')
      c = '_';
  }
  return out;
}

std::string UniqueName(std::string_view input, const std::vector<FolderEntry>& entries) {
  std::string name = SanitizeFileName(input);
  std::string s = Lower(name);

  // Extension: the last dot after the first character, with up to six characters, in lower case.
  std::string ext;
  // The dot must be at index 1 or later, so ".wmv" alone stays a stem; at most seven characters
  // from the dot are kept as the extension, in lower case, and any further ones are dropped.
  for (size_t i = s.size(); i-- > 1;) {
    if (s[i] == '.') {
      ext = s.substr(i, 7);
      name.resize(i);
      s.resize(i);
      break;
    }
  }
  // Drop an earlier "[n]" counter (and whatever followed its "]").
  bool closed = false;
  for (size_t i = s.size(); i-- > 1;) {
    if (s[i] == ']') closed = true;
    else if (closed && s[i] == '[') {
      name.resize(i);
      s.resize(i);
      break;
    }
  }

  // Example: "Clip[3].wmv" with "clip.wmv" and "clip[3].wmv" listed gives stem "Clip", a match,
  // highest 3 and "Clip[4].wmv"; with no bracketed entry the first counter is 2. The highest
  // number is read from every listed file holding a '['.
  bool match = false;
  uint32_t highest = 0;
  for (const FolderEntry& e : entries) {
    if (e.attributes == kAttributeDirectory) continue;
    if (IsSideFile(e.name) || e.name == "." || e.name == "..") continue;
    std::string t = Lower(e.name);
    if (Contains(t, s)) match = true;
    if (Contains(t, "[")) {
      uint32_t n = NumberAfterBracket(t);
      if (n > highest) highest = n;
    }
  }
  if (match) name += "[" + std::to_string(highest == 0 ? 2 : highest + 1) + "]";
  return name + ext;
}

std::string FitStem(std::string_view stem, std::string_view folder, size_t maxPath,
                    const std::vector<FolderEntry>& entries) {
  std::string cut(stem);
  for (;;) {
    std::string unique = UniqueName(cut, entries);
    // Example: a 240-character folder and "recording.wmv" made "recording[2].wmv" give 257 against
    // 255, so excess 2 turns "recording" into "recordi" and the loop measures again. The cut input
    // is returned, not its unique form.
    size_t length = folder.size() + 1 + unique.size();
    if (length <= maxPath) return cut;
    // Shorten the part before the extension by the excess and try again: the counter may change.
    std::string lower = Lower(cut);
    size_t dot = lower.rfind('.');
    size_t base = (dot == std::string::npos || dot == 0) ? cut.size() : dot;
    size_t excess = length - maxPath;
    if (base <= 1 || base - 1 < excess) return std::string();
    cut.erase(base - excess, excess);
  }
}
