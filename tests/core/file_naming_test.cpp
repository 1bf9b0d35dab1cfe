#include <gtest/gtest.h>

#include "recorder/engine/file_naming_core.h"

namespace {

std::vector<FolderEntry> Files(std::initializer_list<const char*> names) {
  std::vector<FolderEntry> v = {{".", kAttributeDirectory}, {"..", kAttributeDirectory}};
  for (const char* n : names) v.push_back({n, 0x20});
  return v;
}

TEST(FileNaming, Candidate) {
  struct Case { const char* prefix; int protocol; const char* expected; } cases[] = {
      {"", 1, "D:\\Rec\\Tavlo.wmv"},
      {"", 3, "D:\\Rec\\Tavlo.avi"},
      {"", 0, "D:\\Rec\\Tavlo.mpg"},
      {"", 7, "D:\\Rec\\Tavlo.mpg"},
      {"My Tavlo.x", 1, "D:\\Rec\\Tavlo.wmv"},  // a prefix holding "Tavlo." is ignored
      {"Talk", 2, "D:\\Rec\\Talk.mpg"},
      {"Talk", 9, "D:\\Rec\\Talk"},               // unknown format: no extension
      {"Demo.AVI", 3, "D:\\Rec\\Demo.AVI.avi"},
      {"http://host/a\\clip", 1, "http://host/a\\clip.wmv"},  // kept without the folder
  };
  for (const auto& c : cases)
    EXPECT_EQ(CandidatePath(c.prefix, c.protocol, "D:\\Rec"), c.expected) << c.prefix;
}

TEST(FileNaming, UniqueName) {
  struct Case {
    const char* name;
    std::vector<FolderEntry> folder;
    const char* expected;
  } cases[] = {
      {"Tavlo.wmv", Files({}), "Tavlo.wmv"},
      {"Tavlo.wmv", Files({"Tavlo.wmv"}), "Tavlo[2].wmv"},
      {"Tavlo.wmv", Files({"Tavlo.wmv", "Tavlo[2].wmv"}), "Tavlo[3].wmv"},
      {"Tavlo.wmv", Files({"tavlo.mpg"}), "Tavlo[2].wmv"},          // case and extension ignored
      {"Tavlo.wmv", Files({"old tavlo notes.txt"}), "Tavlo[2].wmv"},
      {"Tavlo.wmv", Files({"Tavlo (brisk).txt", "Tavlo (brisk).ini", "Tavlo.inp", "Tavlo.ind"}),
       "Tavlo.wmv"},                                                 // side files never clash
      {"Tavlo.wmv", {{"tavlo", kAttributeDirectory}}, "Tavlo.wmv"},  // plain folders are skipped
      {"Tavlo.wmv", {{"tavlo", kAttributeDirectory | 0x1}}, "Tavlo[2].wmv"},
      {"Talk: part 1.mpg", Files({}), "Talk_ part 1.mpg"},
      {"Holiday[4].mpg", Files({"Holiday[4].mpg"}), "Holiday[5].mpg"},
      {"Demo.AVI.avi", Files({}), "Demo.AVI.avi"},
      {"Clip.WMV", Files({}), "Clip.wmv"},                           // extension in lower case
      {"a\"b<c>d|e?f*g/h.wmv", Files({}), "a_b_c_d_e_f_g_h.wmv"},    // quote too
      {"tab\there.wmv", Files({}), "tab_here.wmv"},
      {".hidden", Files({}), ".hidden"},                             // a first dot is no extension
      {"x.verylongext", Files({}), "x.verylo"},                     // six characters kept
      {"Tavlo[7]old.wmv", Files({"Tavlo.wmv"}), "Tavlo[2].wmv"},     // text after "]" dropped
      {"Tavlo.wmv", Files({"Tavlo[99999999999999].wmv"}), "Tavlo[2147483647].wmv"},
      {"", Files({"any.wmv"}), "[2]"},                               // empty stem matches all
  };
  for (const auto& c : cases) EXPECT_EQ(UniqueName(c.name, c.folder), c.expected) << c.name;
}

TEST(FileNaming, LongNamesAreCutToFitTheAnsiPath) {
  const std::string folder = "C:\\" + std::string(200, 'f');
  const std::string stem = std::string(100, 'p') + ".wmv";
  auto entries = Files({});
  std::string fitted = FitStem(stem, folder, kMaxAnsiPath, entries);
  std::string unique = UniqueName(fitted, entries);
  EXPECT_EQ(folder.size() + 1 + unique.size(), kMaxAnsiPath);
  EXPECT_EQ(unique.substr(unique.size() - 4), ".wmv");

  // With a clash the counter must fit as well.
  auto clash = Files({(std::string(100, 'p') + ".wmv").c_str()});
  fitted = FitStem(stem, folder, kMaxAnsiPath, clash);
  unique = UniqueName(fitted, clash);
  EXPECT_LE(folder.size() + 1 + unique.size(), kMaxAnsiPath);
  EXPECT_NE(unique.find("[2].wmv"), std::string::npos);

  // Short names are left alone; a folder that leaves no room gives nothing.
  EXPECT_EQ(FitStem("Tavlo.wmv", "C:\\Rec", kMaxAnsiPath, entries), "Tavlo.wmv");
  EXPECT_EQ(FitStem("Tavlo.wmv", "C:\\" + std::string(250, 'f'), kMaxAnsiPath, entries), "");
}

}  // namespace
