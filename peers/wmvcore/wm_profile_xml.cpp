/*
 * Turns a profile's XML text into WmProfileData in two passes. XmlReader first builds a tree of
 * XmlElement from a small XML subset, bounded in size, depth and element count. ProfileReader then
 * walks that tree, checks each attribute against a fixed range and fills one stream record per
 * streamconfig element. ParseWmProfile runs both passes and reports the first message either pass
 * records. Element and attribute names match without regard to ASCII case, while end tags must
 * repeat their start tag exactly.
 */
#include "peers/wmvcore/wm_profile_xml.h"

#include <cstring>
#include <utility>

// Compares member by member, with memcmp for the eight-byte data4 array because arrays cannot be
// compared with ==.
bool WmGuid::operator==(const WmGuid& o) const {
  return data1 == o.data1 && data2 == o.data2 && data3 == o.data3 &&
         std::memcmp(data4, o.data4, sizeof data4) == 0;
}

// Stream compares a parsed majortype against these two values to choose the stream kind; any other
// major type is refused.
const WmGuid kWmMediaTypeAudio = {
    0x73647561, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const WmGuid kWmMediaTypeVideo = {
    0x73646976, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

namespace {

// Returns -1 for anything that is not a hex digit, so callers can refuse the input; for example
// 'b' and 'B' both give 11.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only the four XML whitespace bytes count, so the result does not depend on the C locale as
// isspace would.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// For example "  12\n" gives "12". Text made only of spaces gives an empty string.
std::string Trimmed(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsSpace(s[b])) ++b;
  while (e > b && IsSpace(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Folds only ASCII letters, so bytes of 0x80 and above must match exactly. For example
// "StreamConfig" matches "streamconfig".
bool SameName(const std::string& a, const char* b) {
  size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// ------------------------------------------------------------------------------ XML reading

// The subset of XML a profile uses: elements, attributes in either quote, the five named
// entities and character references, comments, processing instructions and ignored text.
// Document type declarations are refused (they could define entities).
struct XmlElement {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<XmlElement> children;

  // Returns the first match under the case-blind comparison. Element refuses a second attribute
  // that matches the same way, so at most one can match.
  const std::string* Attribute(const char* wanted) const {
    for (const auto& a : attributes)
      if (SameName(a.first, wanted)) return &a.second;
    return nullptr;
  }
};

// Element recurses once per nesting level, so this bound also bounds stack depth.
constexpr int kMaxDepth = 16;          // a profile nests five deep
constexpr int kMaxElements = 4096;     // a profile has a few dozen
// Counts decoded bytes, so codecdata may hold up to twice this many hex digits.
constexpr size_t kMaxCodecData = 4096;  // WAVEFORMATEX extra bytes

class XmlReader {
 public:
  // Keeps only a reference to text, so the string must outlive the reader.
  explicit XmlReader(const std::string& text) : s_(text) {}

  bool Document(XmlElement* root) {
    // Skips a UTF-8 byte order mark; it is accepted only at the very start.
    if (s_.compare(0, 3, "\xEF\xBB\xBF") == 0) pos_ = 3;
    if (!Misc()) return false;
    // Any "<!" before the root, such as a document type declaration, is refused here rather than
    // skipped.
    if (At("<!")) return Fail("a document type or section outside the profile");
    if (!At("<")) return Fail("no element");
    if (!Element(root, 1)) return false;
    if (!Misc()) return false;
    // After the root only whitespace, comments and processing instructions may follow. Anything
    // else, including a second root, fails.
    if (pos_ != s_.size()) return Fail("text after the profile element");
    return true;
  }
  const std::string& Error() const { return error_; }

 private:
  bool Fail(const std::string& what) {
    // Keeps only the first message, so the Fail calls made while the recursion unwinds cannot
    // replace the real cause. pos_ gives the byte offset at which parsing stopped.
    if (error_.empty()) error_ = what + " (byte " + std::to_string(pos_) + ")";
    return false;
  }
  bool At(const char* token) const { return s_.compare(pos_, std::strlen(token), token) == 0; }
  bool End() const { return pos_ >= s_.size(); }
  void SkipSpace() {
    while (!End() && IsSpace(s_[pos_])) ++pos_;
  }
  // Skips past the next occurrence of token.
  bool SkipPast(const char* token) {
    // Searches from pos_, so "<!-- a -->" ends at the first "-->". If the token never appears, the
    // rest of the text is unterminated.
    size_t found = s_.find(token, pos_);
    if (found == std::string::npos) return Fail(std::string("no closing ") + token);
    pos_ = found + std::strlen(token);
    return true;
  }
  // Whitespace, comments and processing instructions between elements.
  bool Misc() {
    // Loops because whitespace, comments and processing instructions may alternate any number of
    // times.
    for (;;) {
      SkipSpace();
      if (At("<!--")) {
        pos_ += 4;
        if (!SkipPast("-->")) return false;
      } else if (At("<?")) {
        pos_ += 2;
        if (!SkipPast("?>")) return false;
      } else {
        return true;
      }
    }
  }

  static bool NameStart(unsigned char c) {
    // Bytes of 0x80 and above are accepted without decoding, so UTF-8 names pass through
    // unchanged. Digits, '-' and '.' may appear only after the first byte.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
  }
  static bool NameChar(unsigned char c) {
    return NameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
  }
  bool Name(std::string* name) {
    size_t start = pos_;
    if (End() || !NameStart(static_cast<unsigned char>(s_[pos_]))) return Fail("a name expected");
    while (!End() && NameChar(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    name->assign(s_, start, pos_ - start);
    return true;
  }

  // Encodes one code point as 1 to 4 UTF-8 bytes. For example 0xE9 gives 0xC3 (0xC0 | 3) and then
  // 0xA9 (0x80 | 0x29). Reference has already limited the value to 0x10FFFF and excluded
  // surrogates.
  static void AppendUtf8(uint32_t c, std::string* out) {
    if (c < 0x80) {
      out->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out->push_back(static_cast<char>(0xC0 | (c >> 6)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out->push_back(static_cast<char>(0xE0 | (c >> 12)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out->push_back(static_cast<char>(0xF0 | (c >> 18)));
      out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }

  // At '&': appends the character it stands for.
  bool Reference(std::string* out) {
    // Allows at most 11 bytes between '&' and ';'. This is enough for "#x10FFFF" and keeps a stray
    // '&' from swallowing a long stretch of text.
    size_t semicolon = s_.find(';', pos_);
    if (semicolon == std::string::npos || semicolon - pos_ > 12) return Fail("a bad reference");
    const std::string ref = s_.substr(pos_ + 1, semicolon - pos_ - 1);
    pos_ = semicolon + 1;
    static const std::pair<const char*, char> kNamed[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& n : kNamed)
      if (ref == n.first) {
        out->push_back(n.second);
        return true;
      }
    if (ref.size() < 2 || ref[0] != '#') return Fail("an unknown entity");
    uint32_t code = 0;
    // Only a lowercase 'x' selects hex. "&#X41;" fails because 'X' is then read as a decimal
    // digit.
    const bool hex = ref[1] == 'x';
    const size_t first = hex ? 2 : 1;
    if (first >= ref.size()) return Fail("a bad character reference");
    for (size_t i = first; i < ref.size(); ++i) {
      int d = hex ? HexValue(ref[i]) : (ref[i] >= '0' && ref[i] <= '9' ? ref[i] - '0' : -1);
      if (d < 0) return Fail("a bad character reference");
      code = code * (hex ? 16 : 10) + static_cast<uint32_t>(d);
      // Checking the limit on every digit stops the running value from overflowing. For example
      // "&#65;" gives 65, which is appended as "A".
      if (code > 0x10FFFF) return Fail("a character reference out of range");
    }
    // NUL and the surrogate range are not characters, so references to them are refused even
    // though they are within range.
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) return Fail("a bad character reference");
    AppendUtf8(code, out);
    return true;
  }

  bool AttributeValue(std::string* value) {
    // Either quote may open the value, and only the same quote closes it, so the other kind may
    // appear inside.
    if (End() || (s_[pos_] != '"' && s_[pos_] != '\'')) return Fail("a quoted value expected");
    const char quote = s_[pos_++];
    for (;;) {
      if (End()) return Fail("an unterminated value");
      char c = s_[pos_];
      if (c == quote) {
        ++pos_;
        return true;
      }
      // A literal '<' is not allowed in an attribute value; it must be written as "&lt;".
      if (c == '<') return Fail("'<' in a value");
      if (c == '&') {
        if (!Reference(value)) return false;
      } else {
        value->push_back(c);
        ++pos_;
      }
    }
  }

  // At '<' of a start tag; reads through the matching end tag.
  bool Element(XmlElement* e, int depth) {
    // The root is read at depth 1, so kMaxDepth levels are allowed in all.
    if (depth > kMaxDepth) return Fail("elements nested too deeply");
    // elements_ counts across the whole document, not per parent.
    if (++elements_ > kMaxElements) return Fail("too many elements");
    ++pos_;
    if (!Name(&e->name)) return false;
    for (;;) {
      const size_t before = pos_;
      SkipSpace();
      if (At("/>")) {
        pos_ += 2;
        return true;
      }
      if (At(">")) {
        ++pos_;
        break;
      }
      // before marks where this pass started. If no whitespace was skipped, an attribute runs into
      // the previous token, so for example <a b="1"c="2"> fails at c.
      if (pos_ == before) return Fail("a space expected before an attribute");
      std::string name, value;
      if (!Name(&name)) return false;
      SkipSpace();
      if (!At("=")) return Fail("'=' expected");
      ++pos_;
      SkipSpace();
      if (!AttributeValue(&value)) return false;
      // The duplicate test uses the case-blind Attribute, so "Bitrate" and "bitrate" on one
      // element count as the same attribute given twice.
      if (e->Attribute(name.c_str())) return Fail("attribute " + name + " given twice");
      e->attributes.emplace_back(std::move(name), std::move(value));
    }
    for (;;) {
      if (End()) return Fail("no end tag for " + e->name);
      if (At("</")) {
        pos_ += 2;
        std::string name;
        if (!Name(&name)) return false;
        // The end tag is compared byte for byte with the start tag, unlike attribute lookup, which
        // ignores case.
        if (name != e->name) return Fail("end tag " + name + " closes " + e->name);
        SkipSpace();
        if (!At(">")) return Fail("'>' expected");
        ++pos_;
        return true;
      }
      if (At("<!--")) {
        pos_ += 4;
        if (!SkipPast("-->")) return false;
      } else if (At("<![CDATA[")) {
        pos_ += 9;
        if (!SkipPast("]]>")) return false;
      } else if (At("<?")) {
        pos_ += 2;
        if (!SkipPast("?>")) return false;
      } else if (At("<!")) {
        return Fail("a declaration inside an element");
      } else if (At("<")) {
        e->children.emplace_back();
        if (!Element(&e->children.back(), depth + 1)) return false;
      } else if (s_[pos_] == '&') {
        std::string ignored;  // text carries no meaning in a profile, but must be well-formed
        if (!Reference(&ignored)) return false;
      } else {
        ++pos_;
      }
    }
  }

  const std::string& s_;
  size_t pos_ = 0;
  int elements_ = 0;
  std::string error_;
};

// ------------------------------------------------------------------------ values of a profile

class ProfileReader {
 public:
  // Like XmlReader::Fail, keeps the first message only. Child and the other helpers may call Fail
  // and still return, so later calls must not overwrite it.
  bool Fail(const std::string& what) {
    if (error_.empty()) error_ = what;
    return false;
  }
  const std::string& Error() const { return error_; }

  // A whole number within [low, high].
  bool Integer(const XmlElement& e, const char* name, int64_t low, int64_t high, int64_t* out,
               bool required) {
    const std::string* text = e.Attribute(name);
    if (!text) return required ? Fail(e.name + ": " + name + " missing") : true;
    const std::string t = Trimmed(*text);
    size_t i = 0;
    bool negative = false;
    // A leading sign is optional. "-" or "+" on its own leaves no digits and is refused just
    // below.
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
    if (i == t.size()) return Fail(e.name + ": " + name + " is not a number");
    uint64_t value = 0;
    for (; i < t.size(); ++i) {
      if (t[i] < '0' || t[i] > '9') return Fail(e.name + ": " + name + " is not a number");
      value = value * 10 + static_cast<uint64_t>(t[i] - '0');
      // Capping the value at 2^62 on each digit keeps value * 10 inside uint64 and makes the
      // negation below valid for int64. Only then is [low, high] checked; for example "-1" with
      // low INT32_MIN passes.
      if (value > (uint64_t(1) << 62)) return Fail(e.name + ": " + name + " out of range");
    }
    const int64_t v = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
    if (v < low || v > high) return Fail(e.name + ": " + name + " out of range");
    *out = v;
    return true;
  }
  template <class T>
  bool Number(const XmlElement& e, const char* name, int64_t low, int64_t high, T* out,
              bool required = false) {
    int64_t v = 0;
    if (!Integer(e, name, low, high, &v, required)) return false;
    // Writes *out only when the attribute is present, so an absent optional value leaves the
    // caller's default. Each caller's [low, high] fits T, so the cast does not truncate.
    if (e.Attribute(name)) *out = static_cast<T>(v);
    return true;
  }
  bool Flag(const XmlElement& e, const char* name, bool* out) {
    const std::string* text = e.Attribute(name);
    if (!text) return true;
    const std::string t = Trimmed(*text);
    // Accepts "1", "0", "true" or "false" in any case, after trimming. An absent attribute leaves
    // *out unchanged.
    if (t == "1" || SameName(t, "true")) {
      *out = true;
    } else if (t == "0" || SameName(t, "false")) {
      *out = false;
    } else {
      return Fail(e.name + ": " + name + " is not 0 or 1");
    }
    return true;
  }
  // Never fails. The value is kept as raw UTF-8 after entity decoding, and an absent attribute
  // leaves *out unchanged.
  bool Text(const XmlElement& e, const char* name, std::string* out) {
    if (const std::string* text = e.Attribute(name)) *out = *text;
    return true;
  }
  bool Guid(const XmlElement& e, const char* name, WmGuid* out) {
    const std::string* text = e.Attribute(name);
    if (!text) return Fail(e.name + ": " + name + " missing");
    if (!ParseWmGuid(Trimmed(*text), out)) return Fail(e.name + ": " + name + " is not a GUID");
    return true;
  }
  // The one child of that name; null (and a failure when required) if absent or repeated.
  const XmlElement* Child(const XmlElement& e, const char* name, bool required) {
    // A repeated child records a failure and returns null even when not required. Callers must
    // therefore check error_ as well as the pointer, as Video and Stream do.
    const XmlElement* found = nullptr;
    for (const auto& c : e.children) {
      if (!SameName(c.name, name)) continue;
      if (found) {
        Fail(e.name + ": more than one " + name);
        return nullptr;
      }
      found = &c;
    }
    if (!found && required) Fail(e.name + ": " + name + " missing");
    return found;
  }

  bool Wave(const XmlElement& e, WmWaveFormat* w) {
    // Only the format tag, channel count and sample rate are required; the other fields keep their
    // defaults when absent.
    if (!Number(e, "wFormatTag", 0, 0xFFFF, &w->formatTag, true) ||
        !Number(e, "nChannels", 1, 32, &w->channels, true) ||
        !Number(e, "nSamplesPerSec", 1, 1000000, &w->samplesPerSec, true) ||
        !Number(e, "nAvgBytesPerSec", 0, 0xFFFFFFFF, &w->avgBytesPerSec) ||
        !Number(e, "nBlockAlign", 0, 0xFFFF, &w->blockAlign) ||
        !Number(e, "wBitsPerSample", 0, 64, &w->bitsPerSample))
      return false;
    const std::string* hex = e.Attribute("codecdata");
    if (!hex) return true;
    const std::string t = Trimmed(*hex);
    // Needs an even number of hex digits. For example "0A1B" appends bytes 0x0A and 0x1B; "0A1" is
    // refused.
    if (t.size() % 2 || t.size() / 2 > kMaxCodecData) return Fail(e.name + ": bad codecdata");
    for (size_t i = 0; i < t.size(); i += 2) {
      int hi = HexValue(t[i]), lo = HexValue(t[i + 1]);
      if (hi < 0 || lo < 0) return Fail(e.name + ": bad codecdata");
      w->codecData.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    return true;
  }

  // r holds left, top, right and bottom in that order. A null element means the rectangle was not
  // given, and r stays as it was.
  bool Rect(const XmlElement* e, int32_t* r) {
    if (!e) return true;
    return Number(*e, "left", INT32_MIN, INT32_MAX, &r[0]) &&
           Number(*e, "top", INT32_MIN, INT32_MAX, &r[1]) &&
           Number(*e, "right", INT32_MIN, INT32_MAX, &r[2]) &&
           Number(*e, "bottom", INT32_MIN, INT32_MAX, &r[3]);
  }

  // "WMV3" (up to four characters) or a number.
  bool FourCc(const XmlElement& e, const char* name, uint32_t* out) {
    // Text made only of digits is read as a number. Otherwise up to four printable ASCII bytes are
    // packed with the first in the lowest byte, so "AB" gives 0x4241 and the upper two bytes stay
    // zero.
    const std::string* text = e.Attribute(name);
    if (!text) return true;
    const std::string t = Trimmed(*text);
    bool digits = !t.empty();
    for (char c : t) digits = digits && c >= '0' && c <= '9';
    if (digits) return Number(e, name, 0, 0xFFFFFFFF, out);
    if (t.size() > 4) return Fail(e.name + ": " + name + " is not a four-character code");
    uint32_t code = 0;
    for (size_t i = 0; i < t.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(t[i]);
      if (c < 0x20 || c > 0x7E) return Fail(e.name + ": " + name + " is not a four-character code");
      code |= uint32_t(c) << (8 * i);
    }
    *out = code;
    return true;
  }

  bool Video(const XmlElement& media, WmVideoFormat* v) {
    const XmlElement* info = Child(media, "videoinfoheader", true);
    if (!info) return false;
    if (!Number(*info, "dwbitrate", 0, 0xFFFFFFFF, &v->bitRate) ||
        !Number(*info, "dwbiterrorrate", 0, 0xFFFFFFFF, &v->bitErrorRate) ||
        !Number(*info, "avgtimeperframe", 0, INT64_C(1) << 40, &v->avgTimePerFrame))
      return false;
    const XmlElement* source = Child(*info, "rcsource", false);
    const XmlElement* target = Child(*info, "rctarget", false);
    // Rect treats null as "absent", but Child also returns null for a repeated rcsource or
    // rctarget. The error_ check catches that case.
    if (!error_.empty() || !Rect(source, v->rcSource) || !Rect(target, v->rcTarget)) return false;
    const XmlElement* bmi = Child(*info, "bitmapinfoheader", true);
    if (!bmi) return false;
    if (!Number(*bmi, "biwidth", 1, 16384, &v->width, true) ||
        !Number(*bmi, "biheight", -16384, 16384, &v->height, true) ||
        !Number(*bmi, "biplanes", 0, 0xFFFF, &v->planes) ||
        !Number(*bmi, "bibitcount", 0, 64, &v->bitCount) || !FourCc(*bmi, "bicompression", &v->compression) ||
        !Number(*bmi, "bisizeimage", 0, 0xFFFFFFFF, &v->sizeImage) ||
        !Number(*bmi, "bixpelspermeter", INT32_MIN, INT32_MAX, &v->xPelsPerMeter) ||
        !Number(*bmi, "biypelspermeter", INT32_MIN, INT32_MAX, &v->yPelsPerMeter) ||
        !Number(*bmi, "biclrused", 0, 0xFFFFFFFF, &v->clrUsed) ||
        !Number(*bmi, "biclrimportant", 0, 0xFFFFFFFF, &v->clrImportant))
      return false;
    // biheight may be negative but not zero. The sign is kept as given, and the range check cannot
    // exclude zero on its own.
    if (v->height == 0) return Fail("bitmapinfoheader: biheight is 0");
    return true;
  }

  bool Stream(const XmlElement& e, WmProfileStream* s) {
    if (!Guid(e, "majortype", &s->majorType)) return false;
    if (s->majorType == kWmMediaTypeAudio) {
      s->kind = WmStreamKind::kAudio;
    } else if (s->majorType == kWmMediaTypeVideo) {
      s->kind = WmStreamKind::kVideo;
    } else {
      return Fail("streamconfig: majortype is neither audio nor video");
    }
    int64_t window = 0;
    // bufferwindow is read as int64 so that both -1 and values up to 0xFFFFFFFF fit before being
    // narrowed.
    if (!Number(e, "streamnumber", 1, 63, &s->number, true) ||
        !Number(e, "bitrate", 0, 0xFFFFFFFF, &s->bitrate, true) ||
        !Integer(e, "bufferwindow", INT32_MIN, 0xFFFFFFFF, &window, false) ||
        !Flag(e, "reliabletransport", &s->reliable) || !Text(e, "streamname", &s->name) ||
        !Text(e, "inputname", &s->inputName) ||
        !Text(e, "decodercomplexity", &s->decoderComplexity) ||
        !Text(e, "rfc1766langid", &s->language))
      return false;
    // The narrowing turns -1 into 0xFFFFFFFF.
    s->bufferWindow = static_cast<uint32_t>(window);  // -1 stays "let the runtime choose"
    const XmlElement* media = Child(e, "wmmediatype", true);
    if (!media) return false;
    if (!Guid(*media, "subtype", &s->subType) ||
        !Flag(*media, "bfixedsizesamples", &s->fixedSizeSamples) ||
        !Flag(*media, "btemporalcompression", &s->temporalCompression) ||
        !Number(*media, "lsamplesize", 0, 0xFFFFFFFF, &s->sampleSize))
      return false;
    if (s->kind == WmStreamKind::kAudio) {
      const XmlElement* wave = Child(*media, "waveformatex", true);
      return wave && Wave(*wave, &s->audio);
    }
    // videomediaprops is a child of streamconfig, whereas videoinfoheader sits under wmmediatype.
    const XmlElement* props = Child(e, "videomediaprops", false);
    if (!error_.empty()) return false;
    if (props && (!Number(*props, "maxkeyframespacing", 0, INT64_C(1) << 50,
                          &s->video.maxKeyFrameSpacing) ||
                  !Number(*props, "quality", 0, 100, &s->video.quality)))
      return false;
    return Video(*media, &s->video);
  }

  bool Profile(const XmlElement& root, WmProfileData* p) {
    // The root name is compared without regard to case, like every other element name.
    if (!SameName(root.name, "profile")) return Fail("the document is not a profile");
    if (!Number(root, "version", 0, 0xFFFFFFFF, &p->version) || !Text(root, "name", &p->name) ||
        !Text(root, "description", &p->description))
      return false;
    for (const auto& child : root.children) {
      if (!SameName(child.name, "streamconfig")) continue;  // prioritisation and the like
      WmProfileStream stream;
      if (!Stream(child, &stream)) return false;
      // Numbers are limited to 1..63 and must be unique, so a profile holds at most 63 streams.
      for (const auto& other : p->streams)
        if (other.number == stream.number)
          return Fail("stream number " + std::to_string(stream.number) + " used twice");
      p->streams.push_back(std::move(stream));
    }
    if (p->streams.empty()) return Fail("the profile has no stream");
    return true;
  }

 private:
  std::string error_;
};

}  // namespace

bool ParseWmGuid(const std::string& text, WmGuid* guid) {
  // Accepts 36 characters, or 38 when wrapped in braces, with dashes at offsets 8, 13, 18 and 23.
  // Dash characters are skipped and each other pair of hex digits becomes one byte.
  std::string t = text;
  if (t.size() == 38 && t.front() == '{' && t.back() == '}') t = t.substr(1, 36);
  if (t.size() != 36 || t[8] != '-' || t[13] != '-' || t[18] != '-' || t[23] != '-') return false;
  uint8_t bytes[16];
  size_t j = 0;
  for (size_t i = 0; i < 36;) {
    if (t[i] == '-') {
      ++i;
      continue;
    }
    int hi = HexValue(t[i]), lo = HexValue(t[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes[j++] = static_cast<uint8_t>(hi * 16 + lo);
    i += 2;
  }
  // The text writes data1..data3 most significant byte first.
  guid->data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 |
                bytes[3];
  guid->data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
  guid->data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
  std::memcpy(guid->data4, bytes + 8, 8);
  return true;
}

bool ParseWmProfile(const std::string& text, WmProfileData* profile, std::string* error) {
  std::string ignored;
  // Callers may pass a null error; messages then go to a local string and are dropped.
  if (!error) error = &ignored;
  error->clear();
  // The size is checked before any parsing, so oversized text is refused without building a tree.
  if (text.size() > kWmProfileMaxBytes) {
    *error = "the profile text is too long";
    return false;
  }
  XmlElement root;
  XmlReader xml(text);
  if (!xml.Document(&root)) {
    *error = xml.Error();
    return false;
  }
  *profile = WmProfileData();
  ProfileReader reader;
  if (!reader.Profile(root, profile)) {
    *error = reader.Error();
    return false;
  }
  return true;
}
