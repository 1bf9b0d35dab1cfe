/*
 * Holds the Windows Media Audio numbers for six bit rates and builds the three profile texts from
 * them. ProfileWriter appends indented elements to a string, one attribute per line. It keeps a
 * stack of open names so each Close writes the matching end tag at the right depth. OpenProfile,
 * AudioStream and VideoStream are the building blocks. AudioStream and VideoStream each close
 * everything they open. OpenProfile leaves the profile element open, so every public text function
 * opens the profile, adds its streams, closes the profile and only then takes the text.
 */
#include "recorder/engine/wm_profile_text.h"

#include <utility>
#include <vector>

// Columns in WmAudioRow order: the kbit/s key, then the stream's values copied as given into the
// audio elements. FindWmAudioRow matches on the first column only, and WmAudioRatesText lists the
// rates in this order.
const WmAudioRow kWmAudioTable[kWmAudioRowCount] = {
    {32, 31960, 742, 3995, 742, "008800001F0000000000"},
    {64, 64040, 1487, 8005, 1487, "008800000F0000000000"},
    {96, 96024, 4459, 12003, 4459, "008800000F0000000000"},
    {128, 128016, 5945, 16002, 5945, "008800000F0000000000"},
    {192, 192016, 8917, 24002, 8917, "008800000F0000000000"},
    {256, 256032, 5945, 32004, 5945, "008800000F0000000000"},
};

// Linear scan returning the first matching row; a rate not in the table, such as 100, gives null.
const WmAudioRow* FindWmAudioRow(int32_t kbps) {
  for (const auto& row : kWmAudioTable)
    if (row.kbps == kbps) return &row;
  return nullptr;
}

// Trace: i = 0 adds "32"; i = 1 to 4 add ", 64" up to ", 192"; i = 5 is the last row, so it adds "
// or 256".
std::string WmAudioRatesText() {
  std::string text;
  for (int i = 0; i < kWmAudioRowCount; ++i) {
    if (i) text += i + 1 == kWmAudioRowCount ? " or " : ", ";
    text += std::to_string(kWmAudioTable[i].kbps);
  }
  return text;
}

// All limits are inclusive: 6000 kbit/s at 30 fps passes, while 6001 kbit/s or 4 fps fails. Width
// and height have no upper limit here.
bool WmVideoProfileInBounds(int32_t width, int32_t height, int32_t videoKbps, int32_t fps) {
  return width > 0 && height > 0 && videoKbps >= 32 && videoKbps <= 6000 && fps >= 5 && fps <= 30;
}

namespace {

constexpr const char* kAudioMajorType = "{73647561-0000-0010-8000-00AA00389B71}";
constexpr const char* kVideoMajorType = "{73646976-0000-0010-8000-00AA00389B71}";
constexpr const char* kWmaSubtype = "{00000161-0000-0010-8000-00AA00389B71}";
constexpr const char* kWmv3Subtype = "{33564D57-0000-0010-8000-00AA00389B71}";

using Attributes = std::vector<std::pair<const char*, std::string>>;

// Writes elements with every attribute on a line of its own, children indented below.
class ProfileWriter {
 public:
  // Each Open pushes its name, so later lines are indented one level deeper. It must be matched by
  // a Close before Take.
  void Open(const char* name, const Attributes& attributes) {
    Start(name, attributes);
    text_ += ">\r\n";
    open_.push_back(name);
  }
  // Self-closing and leaves the open stack unchanged, so the depth stays as it was.
  void Leaf(const char* name, const Attributes& attributes) {
    Start(name, attributes);
    text_ += "/>\r\n";
  }
  // Requires at least one open element. The end tag is indented one level less than the open
  // count, the same depth as the start tag it matches.
  void Close() {
    Indent(open_.size() - 1);
    text_ += "</";
    text_ += open_.back();
    text_ += ">\r\n";
    open_.pop_back();
  }
  // Moves the text out, so it is meant to be called once, after the last Close.
  std::string Take() { return std::move(text_); }

 private:
  void Indent(size_t depth) { text_.append(depth * 2, ' '); }
  // Tags indent two spaces per open element, and attributes go two levels deeper. A leaf inside
  // profile and streamconfig has its tag at 4 spaces and its attributes at 8.
  void Start(const char* name, const Attributes& attributes) {
    Indent(open_.size());
    text_ += '<';
    text_ += name;
    for (const auto& a : attributes) {
      text_ += "\r\n";
      Indent(open_.size() + 2);
      text_ += a.first;
      text_ += "=\"";
      text_ += a.second;
      text_ += '"';
    }
  }
  std::string text_;
  std::vector<const char*> open_;
};

// Takes int64_t so a widened bit-rate product prints without overflow.
std::string Num(int64_t v) { return std::to_string(v); }

// The profile element is left open; the caller closes it after adding its streams.
void OpenProfile(ProfileWriter& w, const char* description) {
  w.Open("profile", {{"version", "589824"},
                     {"storageformat", "1"},
                     {"name", "Norv Profile"},
                     {"description", description}});
}

// Nests waveformatex inside wmmediatype inside streamconfig, filling the row's values. Both opened
// elements are closed again, so the writer is back at the depth it started from.
void AudioStream(ProfileWriter& w, const WmAudioRow& audio) {
  w.Open("streamconfig", {{"majortype", kAudioMajorType},
                          {"streamnumber", "1"},
                          {"streamname", "Audio Stream"},
                          {"inputname", "Audio409"},
                          {"bitrate", Num(audio.streamBitrate)},
                          {"bufferwindow", "-1"},
                          {"reliabletransport", "0"},
                          {"decodercomplexity", ""},
                          {"rfc1766langid", "en-us"}});
  w.Open("wmmediatype", {{"subtype", kWmaSubtype},
                         {"bfixedsizesamples", "1"},
                         {"btemporalcompression", "0"},
                         {"lsamplesize", Num(audio.sampleSize)}});
  w.Leaf("waveformatex", {{"wFormatTag", "353"},
                          {"nChannels", "2"},
                          {"nSamplesPerSec", "44100"},
                          {"nAvgBytesPerSec", Num(audio.avgBytesPerSec)},
                          {"nBlockAlign", Num(audio.blockAlign)},
                          {"wBitsPerSample", "16"},
                          {"codecdata", audio.codecData}});
  w.Close();  // wmmediatype
  w.Close();  // streamconfig
}

// The video stream differs between the two texts that carry it only in these four values.
struct VideoVariant {
  const char* streamNumber;
  const char* bufferWindow;
  const char* decoderComplexity;
  const char* maxKeyFrameSpacing;  // 100-ns units: 8 s alone, 10 s beside audio
};

void VideoStream(ProfileWriter& w, const VideoVariant& v, int32_t width, int32_t height,
                 int32_t videoKbps, int32_t fps) {
  // Kilobits per second become bits per second in 64 bits: 2000 kbit/s gives "2000000". The same
  // string is used for streamconfig and videoinfoheader.
  const std::string bitrate = Num(int64_t(videoKbps) * 1000);
  // Frame time in 100-ns units, truncated: 25 fps gives 400000, and 30 fps gives 333333.
  const int64_t timePerFrame = fps > 0 ? 10000000 / fps : 0;
  w.Open("streamconfig", {{"majortype", kVideoMajorType},
                          {"streamnumber", v.streamNumber},
                          {"streamname", "Video Stream"},
                          {"inputname", "Video409"},
                          {"bitrate", bitrate},
                          {"bufferwindow", v.bufferWindow},
                          {"reliabletransport", "0"},
                          {"decodercomplexity", v.decoderComplexity},
                          {"rfc1766langid", "en-us"}});
  w.Leaf("videomediaprops", {{"maxkeyframespacing", v.maxKeyFrameSpacing}, {"quality", "80"}});
  w.Open("wmmediatype", {{"subtype", kWmv3Subtype},
                         {"bfixedsizesamples", "0"},
                         {"btemporalcompression", "1"},
                         {"lsamplesize", "0"}});
  w.Open("videoinfoheader", {{"dwbitrate", bitrate},
                             {"dwbiterrorrate", "0"},
                             {"avgtimeperframe", Num(timePerFrame)}});
  // rcsource and rctarget get the same four zero attributes.
  const Attributes emptyRect = {{"left", "0"}, {"top", "0"}, {"right", "0"}, {"bottom", "0"}};
  w.Leaf("rcsource", emptyRect);
  w.Leaf("rctarget", emptyRect);
  w.Leaf("bitmapinfoheader", {{"biwidth", Num(width)},
                              {"biheight", Num(height)},
                              {"biplanes", "1"},
                              {"bibitcount", "24"},
                              {"bicompression", "WMV3"},
                              {"bisizeimage", "0"},
                              {"bixpelspermeter", "0"},
                              {"biypelspermeter", "0"},
                              {"biclrused", "0"},
                              {"biclrimportant", "0"}});
  w.Close();  // videoinfoheader
  w.Close();  // wmmediatype
  w.Close();  // streamconfig
}

}  // namespace

std::string WmVideoOnlyProfileText(int32_t width, int32_t height, int32_t videoKbps, int32_t fps) {
  ProfileWriter w;
  OpenProfile(w, "Streams: 1 video");
  // Video is the only stream, so it is stream number 1 with the eight-second key-frame spacing.
  VideoStream(w, {"1", "-1", "AU", "80000000"}, width, height, videoKbps, fps);
  w.Close();
  return w.Take();
}

std::string WmAudioOnlyProfileText(const WmAudioRow& audio) {
  ProfileWriter w;
  OpenProfile(w, "Streams: 1 audio");
  AudioStream(w, audio);
  w.Close();
  return w.Take();
}

std::string WmAudioVideoProfileText(int32_t width, int32_t height, int32_t videoKbps,
                                    const WmAudioRow& audio, int32_t fps) {
  ProfileWriter w;
  OpenProfile(w, "Streams: 1 audio 1 video");
  AudioStream(w, audio);
  // Audio is written first as stream 1, so video takes stream number 2, with its own buffer window
  // and ten-second key-frame spacing.
  VideoStream(w, {"2", "5000", "", "100000000"}, width, height, videoKbps, fps);
  w.Close();
  return w.Take();
}
