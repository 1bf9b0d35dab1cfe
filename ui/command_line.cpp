/*
 * Quotes a value so that the C runtime's argument parser reads it back unchanged, and rejects
 * values that cannot travel as one argument.
 */
#include "ui/command_line.h"

std::string QuoteArgument(std::string_view value) {
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : value) {
    // Backslashes are counted rather than copied, because how many to write depends on whether a
    // quote follows.
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Two backslashes before a quote become five: the two are doubled to four, plus one to escape
    // the quote.
    if (c == '"') backslashes = backslashes * 2 + 1;  // escape them and the quote itself
    out.append(backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');  // they precede the closing quote
  out += '"';
  return out;
}

bool CarriesAsArgument(std::string_view value) {
  for (char c : value)
    if (c == '\0' || c == '\r' || c == '\n') return false;
  return true;
}
