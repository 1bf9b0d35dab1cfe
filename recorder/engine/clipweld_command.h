// The command line handed to the outside file joiner clipweld.
#pragma once
#include <cstdint>
#include <string>

struct ClipweldArgs {
  std::string output;  // written with input1 followed by input2
  std::string input1;
  std::string input2;
  int32_t position = 0;
  std::string window;  // the recorder's main frame title
};

// " -o "…" -i1 "…" -i2 "…" -a 1 -pos … -w "…"": it begins with a blank, so that a parser that
// takes the first word for the program name finds an empty one and every option after it.
// Empty when a value cannot be carried (a zero byte, a line break).
std::string ClipweldCommandLine(const ClipweldArgs& a);
