/*
 * Builds the joiner's option string, or nothing when any of the four strings cannot be quoted.
 */
#include "recorder/engine/clipweld_command.h"

#include "ui/command_line.h"

std::string ClipweldCommandLine(const ClipweldArgs& a) {
  for (const std::string* value : {&a.output, &a.input1, &a.input2, &a.window})
    if (!CarriesAsArgument(*value)) return {};
  return " -o " + QuoteArgument(a.output) + " -i1 " + QuoteArgument(a.input1) + " -i2 " +
         QuoteArgument(a.input2) + " -a 1 -pos " + std::to_string(a.position) + " -w " +
         QuoteArgument(a.window);
}
