// Quoting of values on Windows command lines, as the C runtime and CommandLineToArgvW read them.
#pragma once
#include <string>
#include <string_view>

// The value in double quotes. Quotes inside are escaped and backslashes that come before a quote
// (or before the closing quote) are doubled, so the value reads back unchanged.
std::string QuoteArgument(std::string_view value);

// Whether a value can travel as one argument: a NUL would cut the command line short and a line
// break would split it for the receiving program.
bool CarriesAsArgument(std::string_view value);
