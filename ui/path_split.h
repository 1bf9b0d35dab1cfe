// Path helpers shared by the programs: no Windows calls.
#pragma once
#include <string>
#include <string_view>

// Drive and folder of a module file name, without a trailing backslash.
std::string FolderOfPath(std::string_view modulePath);

// The part after the last backslash; empty when there is none or when the only backslash is first.
std::string_view NameAfterLastBackslash(std::string_view path);
