/*
 * Checks the vidgrab command line built from VidgrabArgs, whose options always appear in one fixed
 * order with defaults filled in, and QuoteArgument's quoting of a single value.
 */
#include <gtest/gtest.h>

#include "recorder/engine/vidgrab_command.h"
#include "ui/command_line.h"

TEST(VidgrabCommand, OptionsInOrder) {
  VidgrabArgs a;
  a.file = "C:\\Rec\\Tavlo.wmv";
  a.protocol = 1;
  a.videoBitrate = 1200;
  a.audioBitrate = 128;
  a.frameRate = 15;
  a.xRight = 800;
  a.yBottom = 600;
  a.window = "Tavlo";
  EXPECT_EQ(VidgrabCommandLine(a),
            "-file \"C:\\Rec\\Tavlo.wmv\" -fmt 1 -kv 1200 -ka 128 -fr 15 -va 0 -cap 1 "
            "-asrc \"trell\" -show 0 -xT 0 -yT 0 -xB 800 -yB 600 -wnd \"Tavlo\" -aonly 0");
  // A negative left edge is written with its sign.
  a.xLeft = -8;
  a.audioOnly = 1;
  EXPECT_NE(VidgrabCommandLine(a).find("-xT -8 "), std::string::npos);
  EXPECT_NE(VidgrabCommandLine(a).find("-aonly 1"), std::string::npos);
  a.file = "C:\\Rec\\a\nb.wmv";
  EXPECT_EQ(VidgrabCommandLine(a), "");  // a line break cannot be carried
}

TEST(CommandLineQuoting, Cases) {
  // Backslashes stay single except where a quote follows them, including the closing quote. There
  // they are doubled, and each inner quote gets its own backslash.
  struct Case { const char* value; const char* quoted; } cases[] = {
      {"plain", "\"plain\""},
      {"", "\"\""},
      {"C:\\a b\\c.wmv", "\"C:\\a b\\c.wmv\""},       // inner backslashes stay single
      {"C:\\Rec\\", "\"C:\\Rec\\\\\""},                // before the closing quote: doubled
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},                    // backslash then quote
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteArgument(c.value), c.quoted) << c.value;
}
