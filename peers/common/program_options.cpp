/*
 * Parses "-name value" pairs against a table of known options into a name-to-value map; numeric
 * options are checked with ParseInt32 here but stored as text, and Number converts them again.
 */
#include "peers/common/program_options.h"


namespace peers {

std::string OptionValues::Text(const std::string& name) const {
  auto it = values_.find(name);
  return it == values_.end() ? std::string() : it->second;
}

int32_t OptionValues::Number(const std::string& name, int32_t fallback) const {
  int32_t v = 0;
  return ParseInt32(Text(name), &v) ? v : fallback;
}

bool ParseInt32(const std::string& text, int32_t* value) {
  size_t i = 0;
  bool negative = false;
  // At most one sign is taken; a lone sign or an empty string leaves nothing to parse and fails.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    // The bound is one past INT32_MAX, so "-2147483648" passes here (2147483648, then negated to
    // INT32_MIN), while "2147483648" fails the range check below.
    if (v > int64_t(INT32_MAX) + 1) return false;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  *value = static_cast<int32_t>(v);
  return true;
}

bool ParseOptions(const std::vector<std::string>& args, const std::vector<OptionSpec>& specs,
                  OptionValues* out, std::string* error) {
  *out = OptionValues();
  size_t i = 0;
  // Options are read in pairs: with {"prog", "-file", "a.wav"} the name is skipped and i starts at
  // 1.
  if (!args.empty() && (args[0].empty() || args[0][0] != '-')) i = 1;  // the program's name
  for (; i < args.size(); i += 2) {
    const std::string& name = args[i];
    const OptionSpec* spec = nullptr;
    for (const auto& s : specs)
      if (name == s.name) spec = &s;
    if (!spec) {
      *error = "unknown option \"" + name + "\"";
      return false;
    }
    if (out->Has(name)) {
      *error = "option " + name + " given twice";
      return false;
    }
    if (i + 1 >= args.size()) {
      *error = "option " + name + " without a value";
      return false;
    }
    int32_t number = 0;
    if (spec->numeric && !ParseInt32(args[i + 1], &number)) {
      *error = "option " + name + " needs a number, not \"" + args[i + 1] + "\"";
      return false;
    }
    out->Set(name, args[i + 1]);
  }
  return true;
}

}  // namespace peers
