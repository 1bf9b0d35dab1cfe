// Reading Windows Media profile texts: the recorder's own three texts, the XML forms a profile
// may take, and malformed or hostile texts, which fail with a reason and never crash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "peers/wmvcore/wm_profile_xml.h"
#include "recorder/engine/wm_profile_text.h"

namespace {

// Expected subtypes, matching the subtype GUID texts the recorder writes for its video and audio
// streams.
const WmGuid kWmv3 = {0x33564D57, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
const WmGuid kWma = {0x00000161, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

// Non-fatal: a refused text prints the parser's reason and the text, then returns the partly
// filled data.
WmProfileData Parse(const std::string& text) {
  WmProfileData p;
  std::string error;
  EXPECT_TRUE(ParseWmProfile(text, &p, &error)) << error << "\n" << text;
  return p;
}

// Checks every field the recorder's audio text sets; sampleSize must equal blockAlign, as in the
// written text.
void ExpectAudio(const WmProfileStream& s, uint32_t bitrate, uint16_t blockAlign,
                 uint32_t avgBytes, const std::vector<uint8_t>& codec) {
  EXPECT_EQ(s.kind, WmStreamKind::kAudio);
  EXPECT_EQ(s.majorType, kWmMediaTypeAudio);
  EXPECT_EQ(s.subType, kWma);
  EXPECT_EQ(s.number, 1);
  EXPECT_EQ(s.name, "Audio Stream");
  EXPECT_EQ(s.inputName, "Audio409");
  EXPECT_EQ(s.bitrate, bitrate);
  EXPECT_EQ(s.bufferWindow, 0xFFFFFFFFu);  // "-1"
  EXPECT_TRUE(s.fixedSizeSamples);
  EXPECT_FALSE(s.temporalCompression);
  EXPECT_EQ(s.sampleSize, blockAlign);
  EXPECT_EQ(s.audio.formatTag, 353);
  EXPECT_EQ(s.audio.channels, 2);
  EXPECT_EQ(s.audio.samplesPerSec, 44100u);
  EXPECT_EQ(s.audio.avgBytesPerSec, avgBytes);
  EXPECT_EQ(s.audio.blockAlign, blockAlign);
  EXPECT_EQ(s.audio.bitsPerSample, 16);
  EXPECT_EQ(s.audio.codecData, codec);
  EXPECT_EQ(s.language, "en-us");
}

// Checks the recorder's video stream; the stream bitrate and the header's bitRate must agree.
void ExpectVideo(const WmProfileStream& s, uint16_t number, int32_t width, int32_t height,
                 uint32_t bitrate, int64_t frameTime, int64_t keySpacing) {
  EXPECT_EQ(s.kind, WmStreamKind::kVideo);
  EXPECT_EQ(s.majorType, kWmMediaTypeVideo);
  EXPECT_EQ(s.subType, kWmv3);
  EXPECT_EQ(s.number, number);
  EXPECT_EQ(s.name, "Video Stream");
  EXPECT_EQ(s.inputName, "Video409");
  EXPECT_EQ(s.bitrate, bitrate);
  EXPECT_EQ(s.video.bitRate, bitrate);
  EXPECT_EQ(s.video.avgTimePerFrame, frameTime);
  EXPECT_EQ(s.video.width, width);
  EXPECT_EQ(s.video.height, height);
  EXPECT_EQ(s.video.bitCount, 24);
  EXPECT_EQ(s.video.compression, 0x33564D57u);  // "WMV3"
  EXPECT_EQ(s.video.maxKeyFrameSpacing, keySpacing);
  EXPECT_EQ(s.video.quality, 80u);
  EXPECT_TRUE(s.temporalCompression);
}

TEST(WmProfileXml, ReadsTheRecordersAudioAndVideoText) {
  // The same arguments as the text test, now read back as numbers: 20 fps gives a frame time of
  // 500000.
  const WmProfileData p = Parse(WmAudioVideoProfileText(640, 480, 1200, *FindWmAudioRow(128), 20));
  EXPECT_EQ(p.version, 589824u);
  EXPECT_EQ(p.name, "Norv Profile");
  EXPECT_EQ(p.description, "Streams: 1 audio 1 video");
  ASSERT_EQ(p.streams.size(), 2u);
  // The codec bytes are the codecdata hex text read two digits at a time, giving ten bytes.
  ExpectAudio(p.streams[0], 128016, 5945, 16002, {0x00, 0x88, 0x00, 0x00, 0x0F, 0, 0, 0, 0, 0});
  ExpectVideo(p.streams[1], 2, 640, 480, 1200000, 500000, 100000000);
  EXPECT_EQ(p.streams[1].bufferWindow, 5000u);
}

TEST(WmProfileXml, ReadsTheRecordersSingleStreamTexts) {
  // 6000 kbps, the upper bound, gives 6000000; 15 fps gives 666666.
  WmProfileData p = Parse(WmVideoOnlyProfileText(1280, 720, 6000, 15));
  ASSERT_EQ(p.streams.size(), 1u);
  ExpectVideo(p.streams[0], 1, 1280, 720, 6000000, 666666, 80000000);
  EXPECT_EQ(p.streams[0].decoderComplexity, "AU");

  // Every row of the audio table must parse, and each must keep its ten codec bytes.
  for (const auto& row : kWmAudioTable) {
    p = Parse(WmAudioOnlyProfileText(row));
    ASSERT_EQ(p.streams.size(), 1u);
    EXPECT_EQ(p.description, "Streams: 1 audio");
    EXPECT_EQ(p.streams[0].bitrate, uint32_t(row.streamBitrate));
    EXPECT_EQ(p.streams[0].audio.blockAlign, row.blockAlign);
    EXPECT_EQ(p.streams[0].audio.codecData.size(), 10u);
  }
}

// Every text cut short of its closing tag is refused, wherever it is cut.
TEST(WmProfileXml, RefusesEveryTruncationOfAProfile) {
  const std::string text = WmAudioVideoProfileText(320, 240, 500, *FindWmAudioRow(64), 10);
  // One past the last '>', so any trailing line break is excluded and every shorter prefix lacks
  // the closing tag.
  const size_t complete = text.rfind('>') + 1;
  WmProfileData p;
  // Starts at n = 0, so the empty text is refused too; each refusal must also give a non-empty
  // reason.
  for (size_t n = 0; n < complete; ++n) {
    std::string error;
    ASSERT_FALSE(ParseWmProfile(text.substr(0, n), &p, &error)) << "cut at " << n;
    EXPECT_FALSE(error.empty());
  }
  // The full text is accepted even with a null error pointer, so callers may pass no error string.
  EXPECT_TRUE(ParseWmProfile(text.substr(0, complete), &p, nullptr));
}

// A minimal video stream with five two-character placeholders (%N, %T, %W, %H and %C) that Video
// fills in.
const char kVideo[] =
    "<streamconfig majortype=\"{73646976-0000-0010-8000-00AA00389B71}\" streamnumber=\"%N\" "
    "bitrate=\"1000\"><wmmediatype subtype=\"{33564D57-0000-0010-8000-00AA00389B71}\">"
    "<videoinfoheader avgtimeperframe=\"%T\"><bitmapinfoheader biwidth=\"%W\" biheight=\"%H\" "
    "bicompression=\"%C\"/></videoinfoheader></wmmediatype></streamconfig>";

std::string Video(const char* number, const char* width, const char* height,
                  const char* frameTime = "500000", const char* compression = "WMV3") {
  std::string s = kVideo;
  const std::pair<const char*, const char*> fills[] = {
      {"%N", number}, {"%W", width}, {"%H", height}, {"%T", frameTime}, {"%C", compression}};
  // Each placeholder occurs exactly once and no filled value contains '%', so the order of
  // replacement does not matter.
  for (const auto& f : fills) s.replace(s.find(f.first), 2, f.second);
  return s;
}

std::string Profile(const std::string& streams) { return "<profile>" + streams + "</profile>"; }

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Each text must be refused with a non-empty reason. The "bad GUID" case replaces offset 40, a hex
// digit of the major type, with 'Z'. "attribute twice" uses NAME and name, so names are compared
// regardless of case; stream numbers 0 and 64 are refused.
TEST(WmProfileXml, RefusesMalformedAndUnusableTexts) {
  const std::string good = Video("1", "640", "480");
  const struct {
    const char* why;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"no element", "   \r\n "},
      {"not a profile", "<streamconfig/>"},
      {"no stream", "<profile version=\"589824\"/>"},
      {"text after the profile", Profile(good) + "x"},
      {"two roots", Profile(good) + Profile(good)},
      {"end tag mismatch", "<profile>" + good + "</profilex>"},
      {"crossed tags", "<profile><streamconfig></profile></streamconfig>"},
      {"unquoted value", "<profile version=1>" + good + "</profile>"},
      {"unterminated value", "<profile name=\"x>" + good + "</profile>"},
      {"'<' in a value", "<profile name=\"a<b\">" + good + "</profile>"},
      {"attribute twice", "<profile name=\"a\" NAME=\"b\">" + good + "</profile>"},
      {"no space between attributes", "<profile name=\"a\"version=\"1\">" + good + "</profile>"},
      {"unknown entity", "<profile name=\"&nbsp;\">" + good + "</profile>"},
      {"null character reference", "<profile name=\"&#0;\">" + good + "</profile>"},
      {"reference out of range", "<profile name=\"&#x110000;\">" + good + "</profile>"},
      {"document type", "<!DOCTYPE profile [<!ENTITY a \"b\">]>" + Profile(good)},
      {"unterminated comment", "<profile><!-- " + good + "</profile>"},
      {"unknown major type",
       "<profile><streamconfig majortype=\"{00000000-0000-0010-8000-00AA00389B71}\" "
       "streamnumber=\"1\" bitrate=\"1\"/></profile>"},
      {"bad GUID", Profile(Video("1", "640", "480")).replace(40, 1, "Z")},
      {"stream number 0", Profile(Video("0", "640", "480"))},
      {"stream number 64", Profile(Video("64", "640", "480"))},
      {"stream number twice", Profile(Video("1", "640", "480") + Video("1", "320", "240"))},
      {"width 0", Profile(Video("1", "0", "480"))},
      {"height 0", Profile(Video("1", "640", "0"))},
      {"width too large", Profile(Video("1", "99999999999999999999999", "480"))},
      {"width not a number", Profile(Video("1", "6x0", "480"))},
      {"negative frame time", Profile(Video("1", "640", "480", "-1"))},
      {"long four-character code", Profile(Video("1", "640", "480", "500000", "WMV33"))},
      {"no media type",
       "<profile><streamconfig majortype=\"{73646976-0000-0010-8000-00AA00389B71}\" "
       "streamnumber=\"1\" bitrate=\"1\"/></profile>"},
      {"odd codec data",
       "<profile><streamconfig majortype=\"{73647561-0000-0010-8000-00AA00389B71}\" "
       "streamnumber=\"1\" bitrate=\"1\"><wmmediatype subtype=\"{00000161-0000-0010-8000-00AA00389B71}\">"
       "<waveformatex wFormatTag=\"353\" nChannels=\"2\" nSamplesPerSec=\"44100\" codecdata=\"ABC\"/>"
       "</wmmediatype></streamconfig></profile>"},
      {"audio without channels",
       "<profile><streamconfig majortype=\"{73647561-0000-0010-8000-00AA00389B71}\" "
       "streamnumber=\"1\" bitrate=\"1\"><wmmediatype subtype=\"{00000161-0000-0010-8000-00AA00389B71}\">"
       "<waveformatex wFormatTag=\"353\" nSamplesPerSec=\"44100\"/></wmmediatype></streamconfig></profile>"},
      {"nested too deeply", Repeat("<profile>", 40) + good + Repeat("</profile>", 40)},
      {"only open brackets", std::string(100000, '<')},
      {"too long", Profile(good) + std::string(kWmProfileMaxBytes, ' ')},
  };
  for (const auto& c : cases) {
    WmProfileData p;
    std::string error;
    EXPECT_FALSE(ParseWmProfile(c.text, &p, &error)) << c.why;
    EXPECT_FALSE(error.empty()) << c.why;
  }
}

// The text carries a byte-order mark, an XML declaration, comments, single quotes, mixed-case
// names, entities, an unknown element and a subtype without braces. Only the values should matter.
TEST(WmProfileXml, AcceptsTheFormsXmlAllows) {
  // Declaration, comments, single quotes, any case of names, entities, unknown elements and a
  // byte-order mark carry no weight.
  const std::string text =
      "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<!-- a profile -->\r\n"
      "<Profile Version='589824' NAME='Tom &amp; Jerry &#x263A;' description=\"&quot;x&quot;\">"
      "<streamprioritization/>"
      "<STREAMCONFIG majortype='{73646976-0000-0010-8000-00aa00389b71}' streamnumber=' 3 ' "
      "bitrate='64000' bufferwindow='-1'><!-- video --><WMMediaType "
      "subtype='33564D57-0000-0010-8000-00AA00389B71'><VideoInfoHeader avgtimeperframe='333333'>"
      "<BitmapInfoHeader biwidth='320' biheight='-240' bicompression='0'/></VideoInfoHeader>"
      "</WMMediaType></STREAMCONFIG></Profile>\r\n<!-- end -->\r\n";
  const WmProfileData p = Parse(text);
  // The character reference comes back as its UTF-8 bytes, and &amp; becomes '&'.
  EXPECT_EQ(p.name, "Tom & Jerry \xE2\x98\xBA");
  EXPECT_EQ(p.description, "\"x\"");
  ASSERT_EQ(p.streams.size(), 1u);
  // The surrounding spaces in ' 3 ' are tolerated when the number is read.
  EXPECT_EQ(p.streams[0].number, 3);
  // "-1" read as an unsigned 32-bit value gives all ones.
  EXPECT_EQ(p.streams[0].bufferWindow, 0xFFFFFFFFu);
  // A negative height is kept as it is, not refused like a zero height.
  EXPECT_EQ(p.streams[0].video.height, -240);
  // bicompression '0' is read as the number 0 rather than as a four-character code.
  EXPECT_EQ(p.streams[0].video.compression, 0u);
  EXPECT_EQ(p.streams[0].video.avgTimePerFrame, 333333);
}

// Braces are optional and hex digits may be either case. The refused texts are an empty string,
// braces alone, one digit short, a missing closing brace, '+' in place of '-', and a non-hex 'G'.
TEST(WmProfileXml, ParsesGuidTexts) {
  WmGuid g;
  ASSERT_TRUE(ParseWmGuid("{73647561-0000-0010-8000-00AA00389B71}", &g));
  EXPECT_EQ(g, kWmMediaTypeAudio);
  ASSERT_TRUE(ParseWmGuid("73646976-0000-0010-8000-00aa00389b71", &g));
  EXPECT_EQ(g, kWmMediaTypeVideo);
  for (const char* bad : {"", "{}", "{73647561-0000-0010-8000-00AA00389B7}",
                          "{73647561-0000-0010-8000-00AA00389B71", "73647561+0000-0010-8000-00AA00389B71",
                          "{7364756G-0000-0010-8000-00AA00389B71}"})
    EXPECT_FALSE(ParseWmGuid(bad, &g)) << bad;
}

}  // namespace
