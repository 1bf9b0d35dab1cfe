// vidgrab's and the other stand-ins' command-line options: the recorder's line read back, with
// and without the program's name, and every way a line can be wrong.
#include <gtest/gtest.h>

#include "peers/common/program_options.h"
#include "peers/vidgrab/vidgrab_options.h"

namespace {

// The recorder's line, split as CommandLineToArgvW splits it.
std::vector<std::string> RecorderLine() {
  // The region spans -8 to 800 across and 0 to 600 down, so ReadsTheRecordersLine expects a width
  // of 808 and a height of 600.
  return {"-file", "C:\\Rec\\Tavlo 1.wmv", "-fmt", "1", "-kv", "1200", "-ka", "128", "-fr", "15",
          "-va", "0", "-cap", "1", "-asrc", "trell", "-show", "0", "-xT", "-8", "-yT", "0",
          "-xB", "800", "-yB", "600", "-wnd", "Tavlo", "-aonly", "0"};
}

// Looks only at even positions, where options sit, and replaces the value after every match. An
// option that is absent leaves the line unchanged.
std::vector<std::string> With(std::vector<std::string> line, const std::string& option, const std::string& value) {
  for (size_t i = 0; i + 1 < line.size(); i += 2)
    if (line[i] == option) line[i + 1] = value;
  return line;
}

}  // namespace

TEST(VidgrabOptions, ReadsTheRecordersLine) {
  for (bool named : {false, true}) {
    auto line = RecorderLine();
    // ParseOptions must accept a line with or without the program's path as its first element.
    if (named) line.insert(line.begin(), "C:\\Program Files\\Tavlo\\vidgrab.exe");
    vidgrab::Options o;
    std::string error;
    ASSERT_TRUE(vidgrab::ParseOptions(line, &o, &error)) << error;
    EXPECT_EQ(o.file, "C:\\Rec\\Tavlo 1.wmv");
    EXPECT_EQ(o.format, 1);
    EXPECT_EQ(o.videoKbps, 1200);
    EXPECT_EQ(o.audioKbps, 128);
    EXPECT_EQ(o.frameRate, 15);
    EXPECT_EQ(o.capture, 1);
    EXPECT_EQ(o.audioSource, "trell");
    EXPECT_EQ(o.left, -8);
    EXPECT_EQ(o.right, 800);
    EXPECT_EQ(o.bottom, 600);
    EXPECT_EQ(o.Width(), 808);
    EXPECT_EQ(o.Height(), 600);
    EXPECT_EQ(o.window, "Tavlo");
    EXPECT_EQ(o.FileContainer(), vidgrab::Container::kAsf);
  }
}

TEST(VidgrabOptions, ContainerFollowsTheFormat) {
  // Formats 0 and 2 both give MPEG, 1 gives ASF and 3 gives AVI.
  const std::pair<const char*, vidgrab::Container> cases[] = {
      {"0", vidgrab::Container::kMpeg}, {"1", vidgrab::Container::kAsf},
      {"2", vidgrab::Container::kMpeg}, {"3", vidgrab::Container::kAvi}};
  for (const auto& c : cases) {
    vidgrab::Options o;
    std::string error;
    ASSERT_TRUE(vidgrab::ParseOptions(With(RecorderLine(), "-fmt", c.first), &o, &error)) << error;
    EXPECT_EQ(o.FileContainer(), c.second) << c.first;
  }
}

TEST(VidgrabOptions, RefusesBadLines) {
  // Removes an option together with the value after it.
  auto without = [](const std::string& option) {
    auto line = RecorderLine();
    for (size_t i = 0; i < line.size(); i += 2)
      if (line[i] == option) line.erase(line.begin() + long(i), line.begin() + long(i) + 2);
    return line;
  };
  auto plus = [](std::vector<std::string> extra) {
    auto line = RecorderLine();
    line.insert(line.end(), extra.begin(), extra.end());
    return line;
  };
  // "value missing" appends a lone -extra, which is reported as unknown. "last value missing"
  // drops the 0 after -aonly. "empty region" sets the right edge to the left edge of -8. "upside
  // down" puts the bottom above the top. "huge" asks for a width of 2^32 - 1.
  const struct {
    const char* what;
    std::vector<std::string> line;
    const char* says;
  } cases[] = {
      {"empty", {}, "missing"},
      {"no -yB", without("-yB"), "-yB missing"},
      {"unknown option", plus({"-zoom", "2"}), "unknown option \"-zoom\""},
      {"repeated", plus({"-fr", "10"}), "given twice"},
      {"value missing", plus({"-extra"}), "unknown option"},
      {"last value missing", [] { auto l = RecorderLine(); l.pop_back(); return l; }(), "without a value"},
      {"not a number", With(RecorderLine(), "-fr", "15fps"), "needs a number"},
      {"blank in number", With(RecorderLine(), "-kv", " 1200"), "needs a number"},
      {"beyond 32 bits", With(RecorderLine(), "-xB", "2147483648"), "needs a number"},
      {"rate 0", With(RecorderLine(), "-fr", "0"), "frame rate"},
      {"rate 61", With(RecorderLine(), "-fr", "61"), "frame rate"},
      {"format 4", With(RecorderLine(), "-fmt", "4"), "unknown format"},
      {"empty file", With(RecorderLine(), "-file", ""), "no file"},
      {"empty region", With(RecorderLine(), "-xB", "-8"), "empty or too large"},
      {"upside down", With(RecorderLine(), "-yB", "-1"), "empty or too large"},
      {"huge", With(With(RecorderLine(), "-xT", "-2147483648"), "-xB", "2147483647"), "too large"},
  };
  // Every case must fail, and its error text must contain the expected phrase.
  for (const auto& c : cases) {
    vidgrab::Options o;
    std::string error;
    EXPECT_FALSE(vidgrab::ParseOptions(c.line, &o, &error)) << c.what;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
  }
}

TEST(VidgrabOptions, AudioOnlyNeedsNoRegion) {
  // A right edge of 0 with a left edge of -8 is a region that is refused elsewhere; with -aonly 1
  // it is accepted.
  auto line = With(With(RecorderLine(), "-aonly", "1"), "-xB", "0");
  vidgrab::Options o;
  std::string error;
  EXPECT_TRUE(vidgrab::ParseOptions(line, &o, &error)) << error;
}

// Only an optional sign and decimal digits are read, within int32 range. Blanks, hex, exponents
// and a bare sign fail.
TEST(ProgramOptions, NumbersAndNames) {
  const struct {
    const char* text;
    bool ok;
    int32_t value;
  } numbers[] = {{"0", true, 0},           {"-8", true, -8},        {"+5", true, 5},
                 {"2147483647", true, INT32_MAX}, {"-2147483648", true, INT32_MIN},
                 {"2147483648", false, 0}, {"99999999999999999999", false, 0},
                 {"", false, 0},           {"-", false, 0},         {"1e3", false, 0},
                 {"0x10", false, 0},       {"12 ", false, 0}};
  for (const auto& n : numbers) {
    int32_t v = 0;
    EXPECT_EQ(peers::ParseInt32(n.text, &v), n.ok) << n.text;
    if (n.ok) EXPECT_EQ(v, n.value) << n.text;
  }
  // A value that looks like an option is still the option's value.
  peers::OptionValues values;
  std::string error;
  // The first -o is taken as the value of -w. The second -o is then the option, and x is its
  // value.
  ASSERT_TRUE(peers::ParseOptions({"prog.exe", "-w", "-o", "-o", "x"}, {{"-w", false}, {"-o", false}},
                                  &values, &error))
      << error;
  EXPECT_EQ(values.Text("-w"), "-o");
  EXPECT_EQ(values.Text("-o"), "x");
}
