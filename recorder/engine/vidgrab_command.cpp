/*
 * Builds the argument string for the outside recorder vidgrab from VidgrabArgs, quoting the two
 * text fields and writing every number in decimal between fixed switches.
 */
#include "recorder/engine/vidgrab_command.h"

#include "ui/command_line.h"

std::string VidgrabCommandLine(const VidgrabArgs& a) {
  // If either text field fails the check, the whole line is empty, so a caller has one thing to
  // test.
  if (!CarriesAsArgument(a.file) || !CarriesAsArgument(a.window)) return {};
  auto n = [](int32_t v) { return std::to_string(v); };
  return "-file " + QuoteArgument(a.file) + " -fmt " + n(a.protocol) + " -kv " +
         n(a.videoBitrate) + " -ka " + n(a.audioBitrate) + " -fr " + n(a.frameRate) + " -va " +
         n(a.videoAccel) + " -cap 1 -asrc " + QuoteArgument("trell") + " -show 0 -xT " +
         n(a.xLeft) + " -yT " + n(a.yTop) + " -xB " + n(a.xRight) + " -yB " + n(a.yBottom) +
         " -wnd " + QuoteArgument(a.window) + " -aonly " + n(a.audioOnly);
}
