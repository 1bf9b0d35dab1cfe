/*
 * Checks how a Windows path is split into its folder and the name after its last backslash.
 */
#include <gtest/gtest.h>

#include "ui/path_split.h"

TEST(PathSplit, FolderOfModule) {
  EXPECT_EQ(FolderOfPath("C:\\Program Files\\Tavlo\\Tavlo.exe"), "C:\\Program Files\\Tavlo");
  EXPECT_EQ(FolderOfPath("C:\\Tavlo.exe"), "C:");
  EXPECT_EQ(FolderOfPath("Tavlo.exe"), "");
  // A drive prefix with no backslash still yields the drive.
  EXPECT_EQ(FolderOfPath("D:Tavlo.exe"), "D:");
}

TEST(PathSplit, NameAfterLastBackslash) {
  EXPECT_EQ(NameAfterLastBackslash("C:\\a\\b.wmv"), "b.wmv");
  EXPECT_EQ(NameAfterLastBackslash("b.wmv"), "");
  EXPECT_EQ(NameAfterLastBackslash("\\b.wmv"), "");  // the only backslash is first
  EXPECT_EQ(NameAfterLastBackslash("C:\\a\\"), "");
}
