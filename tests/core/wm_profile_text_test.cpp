// The profile texts read back with a small XML reader of the test's own, element by element.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <utility>
#include <vector>

#include "recorder/engine/wm_profile_text.h"

namespace {

struct Element {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;  // in document order
  std::vector<Element> children;

  // Scans the attributes in order; a missing key records a non-fatal failure and returns
  // "<missing>", so the comparison that follows fails visibly and the test goes on instead of
  // stopping.
  std::string Attr(const std::string& key) const {
    for (const auto& a : attributes)
      if (a.first == key) return a.second;
    ADD_FAILURE() << name << " has no attribute " << key;
    return "<missing>";
  }
  // Attribute names only, in document order, so two elements can be compared for the same names in
  // the same order while their values differ.
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (const auto& a : attributes) keys.push_back(a.first);
    return keys;
  }
};

// Reads elements, attributes in double quotes, self-closing and closing tags, and white space
// between them: all a profile holds. Anything else is an error.
class XmlReader {
 public:
  // Keeps a reference to the text, not a copy, so the string must outlive the reader; Parse below
  // satisfies this because the reader lives only inside that call.
  explicit XmlReader(const std::string& text) : s_(text) {}

  // White space is allowed before and after the root element. Fail with an empty reason returns
  // true, so reaching the end of the text exactly yields success and anything left over yields
  // failure.
  bool ReadDocument(Element& root) {
    SkipSpace();
    if (!ReadElement(root)) return false;
    SkipSpace();
    return Fail(pos_ == s_.size() ? "" : "text after the root element");
  }
  const std::string& error() const { return error_; }

 private:
  // Only the first reason is kept, with the offset where it was found, so the message points at
  // the first problem. Returns true only for an empty reason, which lets callers write "return
  // Fail(...)" for both outcomes.
  bool Fail(const std::string& why) {
    if (!why.empty() && error_.empty()) error_ = why + " at offset " + std::to_string(pos_);
    return why.empty();
  }
  // The cast to unsigned char keeps std::isspace defined for bytes above 127, which a plain char
  // may hold as a negative value.
  void SkipSpace() {
    while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
  }
  // Accepts letters, digits, '_' and '-'; stops at anything else and may return an empty string,
  // which each caller treats as an error.
  std::string ReadName() {
    size_t start = pos_;
    while (pos_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[pos_])) ||
                                s_[pos_] == '_' || s_[pos_] == '-'))
      ++pos_;
    return s_.substr(start, pos_ - start);
  }
  // Consumes exactly one expected character; at the end of the text or on any other character it
  // fails and names the character it wanted.
  bool Expect(char c) {
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return Fail(std::string("expected '") + c + "'");
  }
  // Recursive: first the attributes up to '>' or '/>', then child elements until a matching
  // closing tag. A false return means the reason is already in error_.
  bool ReadElement(Element& e) {
    if (!Expect('<')) return false;
    e.name = ReadName();
    if (e.name.empty()) return Fail("element without a name");
    for (;;) {
      SkipSpace();
      if (pos_ >= s_.size()) return Fail("end of text inside a tag");
      // '/' ends a self-closing tag, so the element has no children and the closing-tag loop is
      // skipped.
      if (s_[pos_] == '/') {
        ++pos_;
        return Expect('>');
      }
      if (s_[pos_] == '>') {
        ++pos_;
        break;
      }
      std::string key = ReadName();
      if (key.empty()) return Fail("attribute without a name");
      SkipSpace();
      if (!Expect('=')) return false;
      SkipSpace();
      if (!Expect('"')) return false;
      // A value runs to the next double quote. Nothing is unescaped, so a value can never contain
      // '"'.
      size_t end = s_.find('"', pos_);
      if (end == std::string::npos) return Fail("unterminated value");
      std::string value = s_.substr(pos_, end - pos_);
      // Entities are not decoded, so '<', '>' or '&' in a value is refused rather than read
      // literally.
      if (value.find_first_of("<>&") != std::string::npos) return Fail("markup in a value");
      // Duplicate names are refused using an exact, case-sensitive comparison.
      for (const auto& a : e.attributes)
        if (a.first == key) return Fail("attribute given twice: " + key);
      e.attributes.emplace_back(key, value);
      pos_ = end + 1;
    }
    // After '>', only white space and child elements may come before the closing tag.
    for (;;) {  // children until the closing tag
      SkipSpace();
      // At the end of the text the comparison does not match, and the next check then reports the
      // element as unfinished.
      if (s_.compare(pos_, 2, "</") == 0) {
        pos_ += 2;
        // The closing name must equal the opening name exactly, so crossed or misspelt tags fail
        // here.
        if (ReadName() != e.name) return Fail("closing tag does not match " + e.name);
        SkipSpace();
        return Expect('>');
      }
      if (pos_ >= s_.size() || s_[pos_] != '<') return Fail("text inside " + e.name);
      // The child is appended first and then filled in place. On failure the partly read child
      // stays, but the whole parse has already failed.
      e.children.emplace_back();
      if (!ReadElement(e.children.back())) return false;
    }
  }

  const std::string& s_;
  size_t pos_ = 0;
  std::string error_;
};

// The check is non-fatal: a parse failure prints the reason and the whole text, then returns
// whatever was read so far.
Element Parse(const std::string& text) {
  Element root;
  XmlReader reader(text);
  EXPECT_TRUE(reader.ReadDocument(root)) << reader.error() << "\n" << text;
  return root;
}

using Attrs = std::vector<std::pair<std::string, std::string>>;

// The expected element: name, attributes in order, number of children.
void ExpectElement(const Element& e, const char* name, const Attrs& attributes,
                   size_t children) {
  // Tags every failure below with the expected element name, so a mismatch deep in the tree says
  // where it happened.
  SCOPED_TRACE(name);
  EXPECT_EQ(e.name, name);
  // Comparing the pair vectors checks names, values and order together, and catches extra or
  // missing attributes.
  EXPECT_EQ(e.attributes, attributes);
  EXPECT_EQ(e.children.size(), children);
}

// A rate without a row records a failure and falls back to the table's first row, so the test runs
// on without dereferencing null.
const WmAudioRow& Row(int kbps) {
  const WmAudioRow* row = FindWmAudioRow(kbps);
  EXPECT_NE(row, nullptr) << kbps;
  return row ? *row : kWmAudioTable[0];
}

// Checks the whole audio branch: streamconfig, then wmmediatype, then waveformatex. Each level is
// entered only when the level above has exactly one child, so a wrong shape cannot index past the
// end.
void ExpectAudioStream(const Element& s, const char* bitrate, const char* sampleSize,
                       const char* avgBytes, const char* blockAlign, const char* codecData) {
  // For audio the decodercomplexity attribute is present but empty, and bufferwindow is "-1".
  ExpectElement(s, "streamconfig",
                {{"majortype", "{73647561-0000-0010-8000-00AA00389B71}"},
                 {"streamnumber", "1"},
                 {"streamname", "Audio Stream"},
                 {"inputname", "Audio409"},
                 {"bitrate", bitrate},
                 {"bufferwindow", "-1"},
                 {"reliabletransport", "0"},
                 {"decodercomplexity", ""},
                 {"rfc1766langid", "en-us"}},
                1);
  if (s.children.size() != 1) return;
  const Element& type = s.children[0];
  ExpectElement(type, "wmmediatype",
                {{"subtype", "{00000161-0000-0010-8000-00AA00389B71}"},
                 {"bfixedsizesamples", "1"},
                 {"btemporalcompression", "0"},
                 {"lsamplesize", sampleSize}},
                1);
  if (type.children.size() != 1) return;
  ExpectElement(type.children[0], "waveformatex",
                {{"wFormatTag", "353"},
                 {"nChannels", "2"},
                 {"nSamplesPerSec", "44100"},
                 {"nAvgBytesPerSec", avgBytes},
                 {"nBlockAlign", blockAlign},
                 {"wBitsPerSample", "16"},
                 {"codecdata", codecData}},
                0);
}

// Arguments are 640x480, 1200 kbps of video, the 128 kbps audio row and 20 fps. Video bitrate
// becomes 1200 * 1000 = 1200000, and avgtimeperframe becomes 10000000 / 20 = 500000.
TEST(WmProfileText, AudioAndVideoAt640x480) {
  const Element p = Parse(WmAudioVideoProfileText(640, 480, 1200, Row(128), 20));
  ExpectElement(p, "profile",
                {{"version", "589824"},
                 {"storageformat", "1"},
                 {"name", "Norv Profile"},
                 {"description", "Streams: 1 audio 1 video"}},
                2);
  // Asserted before indexing, since ExpectElement only reports a wrong child count and carries on.
  ASSERT_EQ(p.children.size(), 2u);
  // The 128 row writes a stream bitrate of 128016, and 5945 for both lsamplesize and nBlockAlign.
  ExpectAudioStream(p.children[0], "128016", "5945", "16002", "5945", "008800000F0000000000");

  const Element& v = p.children[1];
  // Beside audio the video stream is number 2 and has a bufferwindow of "5000"; the video-only
  // text below uses "-1" instead.
  ExpectElement(v, "streamconfig",
                {{"majortype", "{73646976-0000-0010-8000-00AA00389B71}"},
                 {"streamnumber", "2"},
                 {"streamname", "Video Stream"},
                 {"inputname", "Video409"},
                 {"bitrate", "1200000"},
                 {"bufferwindow", "5000"},
                 {"reliabletransport", "0"},
                 {"decodercomplexity", ""},
                 {"rfc1766langid", "en-us"}},
                2);
  ASSERT_EQ(v.children.size(), 2u);
  ExpectElement(v.children[0], "videomediaprops",
                {{"maxkeyframespacing", "100000000"}, {"quality", "80"}}, 0);
  const Element& type = v.children[1];
  ExpectElement(type, "wmmediatype",
                {{"subtype", "{33564D57-0000-0010-8000-00AA00389B71}"},
                 {"bfixedsizesamples", "0"},
                 {"btemporalcompression", "1"},
                 {"lsamplesize", "0"}},
                1);
  ASSERT_EQ(type.children.size(), 1u);
  const Element& header = type.children[0];
  ExpectElement(header, "videoinfoheader",
                {{"dwbitrate", "1200000"}, {"dwbiterrorrate", "0"}, {"avgtimeperframe", "500000"}},
                3);
  ASSERT_EQ(header.children.size(), 3u);
  // Both rcsource and rctarget are written as all-zero rectangles.
  const Attrs zeroRect = {{"left", "0"}, {"top", "0"}, {"right", "0"}, {"bottom", "0"}};
  ExpectElement(header.children[0], "rcsource", zeroRect, 0);
  ExpectElement(header.children[1], "rctarget", zeroRect, 0);
  ExpectElement(header.children[2], "bitmapinfoheader",
                {{"biwidth", "640"},
                 {"biheight", "480"},
                 {"biplanes", "1"},
                 {"bibitcount", "24"},
                 {"bicompression", "WMV3"},
                 {"bisizeimage", "0"},
                 {"bixpelspermeter", "0"},
                 {"biypelspermeter", "0"},
                 {"biclrused", "0"},
                 {"biclrimportant", "0"}},
                0);
}

TEST(WmProfileText, VideoOnly) {
  // 32 kbps becomes "32000" and 30 fps becomes 10000000 / 30 = 333333. Alone, the video stream has
  // maxkeyframespacing "80000000" and decodercomplexity "AU", where the text with audio has
  // "100000000" and "".
  const Element p = Parse(WmVideoOnlyProfileText(1280, 720, 32, 30));
  EXPECT_EQ(p.Attr("description"), "Streams: 1 video");
  ASSERT_EQ(p.children.size(), 1u);
  const Element& v = p.children[0];
  EXPECT_EQ(v.Attr("majortype"), "{73646976-0000-0010-8000-00AA00389B71}");
  EXPECT_EQ(v.Attr("streamnumber"), "1");
  EXPECT_EQ(v.Attr("bitrate"), "32000");
  EXPECT_EQ(v.Attr("bufferwindow"), "-1");
  EXPECT_EQ(v.Attr("decodercomplexity"), "AU");
  ASSERT_EQ(v.children.size(), 2u);
  EXPECT_EQ(v.children[0].Attr("maxkeyframespacing"), "80000000");
  ASSERT_EQ(v.children[1].children.size(), 1u);
  const Element& header = v.children[1].children[0];
  EXPECT_EQ(header.Attr("dwbitrate"), "32000");
  EXPECT_EQ(header.Attr("avgtimeperframe"), "333333");
  ASSERT_EQ(header.children.size(), 3u);
  EXPECT_EQ(header.children[2].Attr("biwidth"), "1280");
  EXPECT_EQ(header.children[2].Attr("biheight"), "720");
  // The same element names and attribute names as the video stream beside audio.
  const Element both = Parse(WmAudioVideoProfileText(1280, 720, 32, Row(64), 30));
  ASSERT_EQ(both.children.size(), 2u);
  // Only the names and their order are compared: the values differ between the two texts, but the
  // attribute layout must not.
  EXPECT_EQ(v.Keys(), both.children[1].Keys());
}

// The six rates are the same six that WmAudioRatesText lists. The sample size and block align are
// not proportional to the rate: 256 repeats 128's 5945.
TEST(WmProfileText, AudioOnlyForEveryRow) {
  struct Case {
    int kbps;
    const char *bitrate, *sampleSize, *avgBytes, *codecData;
  } cases[] = {
      {32, "31960", "742", "3995", "008800001F0000000000"},
      {64, "64040", "1487", "8005", "008800000F0000000000"},
      {96, "96024", "4459", "12003", "008800000F0000000000"},
      {128, "128016", "5945", "16002", "008800000F0000000000"},
      {192, "192016", "8917", "24002", "008800000F0000000000"},
      {256, "256032", "5945", "32004", "008800000F0000000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kbps);
    const Element p = Parse(WmAudioOnlyProfileText(Row(c.kbps)));
    EXPECT_EQ(p.Attr("description"), "Streams: 1 audio");
    ASSERT_EQ(p.children.size(), 1u);
    // nBlockAlign is lsamplesize in every row.
    ExpectAudioStream(p.children[0], c.bitrate, c.sampleSize, c.avgBytes, c.sampleSize,
                      c.codecData);
  }
}

// Truncating division of 10000000 by the frame rate: 7 fps gives 1428571.4 cut to 1428571, and 29
// fps gives 344827.
TEST(WmProfileText, TimePerFrameIsIntegerDivision) {
  struct Case { int fps; const char* expected; } cases[] = {
      {5, "2000000"}, {7, "1428571"}, {15, "666666"}, {20, "500000"}, {29, "344827"},
      {30, "333333"}};
  for (const auto& c : cases) {
    const Element p = Parse(WmVideoOnlyProfileText(640, 480, 1000, c.fps));
    ASSERT_EQ(p.children.size(), 1u);
    ASSERT_EQ(p.children[0].children.size(), 2u);
    ASSERT_EQ(p.children[0].children[1].children.size(), 1u);
    EXPECT_EQ(p.children[0].children[1].children[0].Attr("avgtimeperframe"), c.expected) << c.fps;
  }
}

// The accepted ranges are bounded by the cases: width and height from 1, 32 to 6000 kbps and 5 to
// 30 fps. One step outside any bound is refused, for example 31 or 6001 kbps and 4 or 31 fps.
TEST(WmProfileText, Bounds) {
  struct Case { int w, h, kbps, fps; bool ok; } cases[] = {
      {640, 480, 1200, 20, true}, {1, 1, 32, 5, true},     {8, 8, 6000, 30, true},
      {0, 480, 1200, 20, false},  {640, 0, 1200, 20, false}, {-8, 480, 1200, 20, false},
      {640, -8, 1200, 20, false}, {640, 480, 31, 20, false}, {640, 480, 6001, 20, false},
      {640, 480, 1200, 4, false}, {640, 480, 1200, 31, false}, {640, 480, 1200, 0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WmVideoProfileInBounds(c.w, c.h, c.kbps, c.fps), c.ok)
        << c.w << "x" << c.h << " " << c.kbps << " kbit/s " << c.fps << " fps";
}

TEST(WmProfileText, AudioRatesOutsideTheTableHaveNoRow) {
  // Only exact table rates have a row: neighbours such as 31 and 33, and common rates missing from
  // the table such as 48, 160 and 320, all return null.
  for (int kbps : {0, -128, 31, 33, 48, 127, 160, 257, 320}) EXPECT_EQ(FindWmAudioRow(kbps), nullptr);
  EXPECT_EQ(WmAudioRatesText(), "32, 64, 96, 128, 192 or 256");
}

TEST(WmProfileText, ZeroFrameRateDoesNotDivide) {
  // Although 0 fps is out of bounds, building the text still works: it writes 0 for the frame time
  // instead of dividing by zero.
  const std::string text = WmVideoOnlyProfileText(640, 480, 1000, 0);
  EXPECT_NE(text.find("avgtimeperframe=\"0\""), std::string::npos);
}

}  // namespace
