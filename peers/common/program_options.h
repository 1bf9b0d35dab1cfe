// "-name value" options of the stand-in programs' command lines (pure core). The arguments come
// already split (CommandLineToArgvW on Windows) and as UTF-8.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace peers {

struct OptionSpec {
  const char* name;  // with its dash: "-file"
  bool numeric;      // the value must be a signed 32-bit decimal number
};

class OptionValues {
 public:
  bool Has(const std::string& name) const { return values_.count(name) != 0; }
  // The value as given; empty when the option is absent.
  std::string Text(const std::string& name) const;
  // The value of a numeric option; fallback when absent.
  int32_t Number(const std::string& name, int32_t fallback = 0) const;
  void Set(const std::string& name, const std::string& value) { values_[name] = value; }

 private:
  std::map<std::string, std::string> values_;
};

// Splits args into known options and their values. A first argument that is not an option is
// the program's name (a command line may carry it or not) and is skipped. Fails, with a line
// for the user in *error, on an unknown or repeated option, a missing value or a value that
// is not a number where one is expected.
bool ParseOptions(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs,
                  OptionValues* out, std::string* error);

// Signed decimal within int32_t, nothing else (no blanks, no "0x").
bool ParseInt32(const std::string& text, int32_t* value);

}  // namespace peers
