// Quoting of values on Windows command lines, as the C runtime and CommandLineToArgvW read them.
#pragma once
#include <string>
#include <string_view>

// The value in double quotes. Quotes inside are escaped and backslashes that come before a quote
// (or before the closing quote) are doubled, so the value reads back unchanged.
std::string QuoteArgument(std::string_view value);
