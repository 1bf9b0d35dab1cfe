// clipweld's command line as Windows reads it back: the program receives the line without its
// own name, so the leading blank leaves an empty first word and every option follows intact.
#include <gtest/gtest.h>

#include "ui/win.h"
#include <shellapi.h>

#include <string>
#include <vector>

#include "recorder/engine/clipweld_command.h"

namespace {

std::wstring Wide(const std::string& s) {
  const int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, nullptr, 0);
  std::wstring w(size_t(n - 1), L'\0');
  MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, &w[0], n);
  return w;
}

std::vector<std::wstring> Words(const std::wstring& line) {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(line.c_str(), &argc);
  std::vector<std::wstring> words(argv, argv + argc);
  LocalFree(argv);
  return words;
}

TEST(ClipweldCommandLine, ReadsBackAsWindowsParsesIt) {
  const std::string folders[] = {
      "C:\\Rec",
      "C:\\My Videos\\Kel Recordings",          // blanks
      "C:\\Vid\xe9os\\R\xe9union d'\xe9t\xe9",  // non-ASCII in the ANSI code page
      "C:\\Rec\\odd \"quoted\" name",
      "C:\\" + std::string(200, 'x') + "\\a b",
  };
  for (const auto& folder : folders) {
    const std::string joined = folder + "\\Kel_Paused.wmv";
    const std::string merged = folder + "\\Kel_Merged.wmv";
    std::string current = folder + "\\Talk_ part 1[2] ";
    current += std::string(255 - 4 - current.size(), 'n') + ".wmv";  // the longest ANSI path
    ASSERT_EQ(current.size(), 255u);
    const std::string line = ClipweldCommandLine({merged, joined, current, 0, "Vendral"});
    ASSERT_FALSE(line.empty()) << folder;
    const std::vector<std::wstring> expected = {
        L"-o", Wide(merged), L"-i1", Wide(joined), L"-i2", Wide(current),
        L"-a", L"1", L"-pos", L"0", L"-w", L"Vendral"};

    // As the program gets it: the line alone, behind an empty program name.
    std::vector<std::wstring> words = Words(Wide(line));
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words[0], L"") << folder;
    EXPECT_EQ(std::vector<std::wstring>(words.begin() + 1, words.end()), expected) << folder;
    // Behind a program name, as a full command line.
    words = Words(L"clipweld.exe" + Wide(line));
    EXPECT_EQ(std::vector<std::wstring>(words.begin() + 1, words.end()), expected) << folder;
  }
}

TEST(ClipweldCommandLine, TheExampleOfTheRecordingFolder) {
  EXPECT_EQ(ClipweldCommandLine({"D:\\Rec\\Kel_Merged.wmv", "D:\\Rec\\Kel_Paused.wmv",
                                 "D:\\Rec\\Tavlo.wmv", 0, "Vendral"}),
            " -o \"D:\\Rec\\Kel_Merged.wmv\" -i1 \"D:\\Rec\\Kel_Paused.wmv\" -i2 "
            "\"D:\\Rec\\Tavlo.wmv\" -a 1 -pos 0 -w \"Vendral\"");
}

}  // namespace
