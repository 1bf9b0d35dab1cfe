// Settings.ini text: formatting and parsing, without any file or Windows call.
#pragma once
#include <string>
#include <string_view>
#include "recorder/settings/settings_record.h"

// The whole file as written to disk: 27 lines with CR LF between them, no line end after the last.
std::string FormatSettingsText(const SettingsRecord& s);

// Applies every recognised line of a file's raw bytes to the record; keys not present keep their
// values. Reads like a 255-character line reader in text mode: a piece without a line end (the last
// line, or the first 255 characters of an over-long line) is ignored.
void ApplySettingsText(std::string_view fileBytes, SettingsRecord& s);

// Decimal reading of an integer value: leading blanks, optional sign, digits; no digits gives 0.
// Values outside 32 bits saturate instead of wrapping.
int32_t ParseSettingsInt(std::string_view text);

// Same values in every field (texts compared up to their terminator).
bool SettingsEqual(const SettingsRecord& a, const SettingsRecord& b);

// Copies text into a fixed field, cut to fit with the terminating zero.
void CopyToField(char* field, size_t capacity, std::string_view text);
