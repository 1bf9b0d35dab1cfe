/*
 * Turns file facts into the browser's column texts, orders rows by one column, and checks rename
 * targets. Everything works on plain strings and numbers. Text columns compare through a
 * TextCompare function, so the browser can pass its own comparison while the default stays ASCII.
 */
#include "recorder/library/browser_items.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

std::string TypeOfName(const std::string& name) {
  const size_t dot = name.rfind('.');
  // "clip.wmv" gives "wmv", "a.b.c" gives "c", and "README" or "name." give an empty type.
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

std::string SizeText(uint64_t bytes) {
  char text[48];
  // 1,572,864 bytes gives "1.500".
  std::snprintf(text, sizeof text, "%.3f", double(bytes) / 1024.0 / 1024.0);
  return text;
}

std::string ModifiedText(const LocalStamp& s) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // The month is clamped so the table index stays in range. Day, hour and minute print as given.
  const int month = std::clamp(s.month, 1, 12);
  char text[48];
  std::snprintf(text, sizeof text, "%s/%02d %02d:%02d", kMonths[month - 1], s.day, s.hour,
                s.minute);
  return text;
}

int AsciiCompareNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const int ca = std::tolower(static_cast<unsigned char>(*a));
    const int cb = std::tolower(static_cast<unsigned char>(*b));
    // Stops at the first differing lowercase byte or at the shared terminator. The sign tells
    // which name comes first.
    if (ca != cb || ca == 0) return ca - cb;
  }
}

int CompareItems(const BrowserItem& a, const BrowserItem& b, int column, TextCompare compare) {
  switch (column) {
    case kColumnName: return compare(a.name.c_str(), b.name.c_str());
    case kColumnType: return compare(a.type.c_str(), b.type.c_str());
    case kColumnSize: return a.size < b.size ? -1 : a.size > b.size ? 1 : 0;
    // The comparison is reversed, so the newer row sorts first.
    case kColumnModified: return a.modified > b.modified ? -1 : a.modified < b.modified ? 1 : 0;
    default: return 0;
  }
}

void SortItems(std::vector<BrowserItem>& items, int column, TextCompare compare) {
  std::stable_sort(items.begin(), items.end(), [column, compare](const auto& a, const auto& b) {
    return CompareItems(a, b, column, compare) < 0;
  });
}

bool AcceptableFileName(const std::string& name) {
  if (name.empty() || name.back() == ' ' || name.back() == '.') return false;
  for (unsigned char c : name)
    if (c < 32 || std::string("\\/:*?\"<>|").find(char(c)) != std::string::npos) return false;
  // Device names are refused with any extension ("nul.wmv" is the device too).
  std::string stem = name.substr(0, name.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem) c = char(std::toupper(static_cast<unsigned char>(c)));
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL"};
  for (const char* d : kDevices)
    if (stem == d) return false;
  // COM1 to COM9 and LPT1 to LPT9 are refused. "COM0" and "COM10" pass.
  if (stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
      stem[3] >= '1' && stem[3] <= '9')
    return false;
  return true;
}
