// The saved-recordings browser's rows: what each file shows in the four columns, how the rows
// sort, and which new names a rename accepts. Pure: no Windows API.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct BrowserItem {
  std::string name;       // without folder
  std::string type;       // after the name's last '.', as written; empty without a '.'
  uint64_t size = 0;      // bytes (a recording may pass 4 GB)
  int64_t modified = 0;   // last write time, local, 100-ns units on the file-time scale
};

// Local time of a file's last write, broken down as the Modified column shows it.
struct LocalStamp {
  int month = 1;  // 1..12
  int day = 1;
  int hour = 0;
  int minute = 0;
};

enum BrowserColumn { kColumnName, kColumnType, kColumnSize, kColumnModified, kColumnCount };

std::string TypeOfName(const std::string& name);
// "%.3f" of the size in MB of 1,048,576 bytes.
std::string SizeText(uint64_t bytes);
// "May/03 09:07": month abbreviation, day, hour and minute; no year.
std::string ModifiedText(const LocalStamp& stamp);

// Case-insensitive comparison of two names; the browser passes the system's multibyte-aware one.
using TextCompare = int (*)(const char* a, const char* b);
int AsciiCompareNoCase(const char* a, const char* b);

// One direction per column: name and type A to Z, size smallest first, modified newest first.
// Negative when a comes first.
int CompareItems(const BrowserItem& a, const BrowserItem& b, int column,
                 TextCompare compare = AsciiCompareNoCase);
// Stable, so rows that compare equal keep their listing order.
void SortItems(std::vector<BrowserItem>& items, int column, TextCompare compare = AsciiCompareNoCase);

// A name a rename may give: not empty, no folder part, none of the characters Windows refuses
// in file names (\ / : * ? " < > | and control characters), not ending in a blank or a dot
// (which Windows would drop silently), and not a device name such as CON or LPT1.
bool AcceptableFileName(const std::string& name);
