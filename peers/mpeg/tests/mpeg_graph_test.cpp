// The MPEG stand-ins in the recorder's MPEG graph under Wine. Each recording is checked here
// for what the filters report, and listed in expect.txt with what its file must show (size,
// rate, the exact picture count, audio, pixels of the first picture, an earlier segment it
// must start with), which check_mpeg.sh verifies with ffprobe and ffmpeg.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "peers/dshow_base/media_type.h"
#include "peers/mpeg/tests/mpeg_graph.h"
#include "peers/mpeg/tests/tone_source.h"
#include "peers/mpeg/video_encoder.h"
#include "peers/tests/capture_graph.h"
#include "peers/tests/test_pattern.h"
#include "tests/support/temp_folder.h"

namespace {

struct Region {
  int left, top, right, bottom, rate;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// The subtype the screen source's output pin is connected with (GUID_NULL when unconnected).
GUID CaptureSubtype(IBaseFilter* screen) {
  dsb::ComPtr<IPin> pin;
  AM_MEDIA_TYPE mt = {};
  if (FAILED(screen->FindPin(L"Capture", pin.Put())) || FAILED(pin->ConnectionMediaType(&mt))) return GUID_NULL;
  const GUID subtype = mt.subtype;
  dsb::FreeMediaTypeContents(mt);
  return subtype;
}

std::string ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

bool WriteAll(const std::string& path, const std::string& data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(data.data(), static_cast<std::streamsize>(data.size()));
  return f.good();
}

class MpegGraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const char* out = std::getenv("TAVLO_PEERS_OUT");
    folder_ = out && *out ? out : temp_.path();
  }
  void TearDown() override { CoUninitialize(); }

  std::string File(const char* name) const { return folder_ + "\\" + name; }

  // Builds the full graph for file, records about ms and returns the pictures the encoder
  // wrote; the graph is released before returning, so the file is complete.
  long Record(const Region& r, const char* name, DWORD ms, long bitrate, double* seconds, bool mpeg1 = false) {
    EXPECT_TRUE(WriteCaptureRegion(r.left, r.top, r.right, r.bottom, r.rate));
    MpegGraph g;
    const char* step = "";
    HRESULT hr = g.Build(Wide(File(name)), bitrate, true, 2, &step, mpeg1, kAudioBitrate);
    EXPECT_EQ(S_OK, hr) << step << " 0x" << std::hex << hr;
    if (FAILED(hr)) return -1;
    // The encoder lists planar YUV as its preferred input: the source converts to it in one
    // pass from the grab (an even size has it).
    EXPECT_TRUE(CaptureSubtype(g.screen.Get()) == MEDIASUBTYPE_IYUV);
    LARGE_INTEGER frequency, start, stop;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    hr = g.Run();
    EXPECT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
    PatternWindow::Pump(ms);
    hr = g.Stop();
    QueryPerformanceCounter(&stop);
    EXPECT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
    *seconds = static_cast<double>(stop.QuadPart - start.QuadPart) / frequency.QuadPart;
    sound_seconds_ = static_cast<ToneSource*>(g.tone.Get())->Seconds();
    const long pictures = static_cast<long>(ParamValue(g.encoder.Get(), kVideoFigurePictures));
    const long dropped = static_cast<long>(ParamValue(g.encoder.Get(), kVideoFigureDropped));
    EXPECT_EQ(0, dropped);
    return pictures;
  }

  // One line of expect.txt; rate: the rate the stream is coded at (MPEG-1 codes 15 fps as 30);
  // sound: the seconds of sound the file must hold (all the tone gave, the last frame padded).
  void Expect(const char* name, const Region& r, long pictures, const char* prefix = nullptr,
              bool mpeg1 = false, int rate = 0, double sound = 0) {
    char line[600];
    int n = snprintf(line, sizeof line,
                     "file=%s codec=%s width=%d height=%d rate=%d/1 frames=%ld audio=44100:2:%ld",
                     name, mpeg1 ? "mpeg1video" : "mpeg2video", r.Width(), r.Height(),
                     rate ? rate : r.rate, pictures, kAudioBitrate);
    if (prefix) n += snprintf(line + n, sizeof line - n, " prefix=%s", prefix);
    if (sound > 0) n += snprintf(line + n, sizeof line - n, " sound=%.4f", sound);
    // Inside the picture, away from the edges' chroma.
    const int xs[2] = {8, r.Width() - 9}, ys[2] = {8, r.Height() - 9};
    for (int x : xs)
      for (int y : ys) {
        Rgb c = PatternColor(r.left + x, r.top + y);
        n += snprintf(line + n, sizeof line - n, " probe=%d:%d:%d:%d:%d", x, y, c.r, c.g, c.b);
      }
    std::string manifest = ReadAll(File("expect.txt"));
    ASSERT_TRUE(WriteAll(File("expect.txt"), manifest + line + "\n"));
  }

  static constexpr long kAudioBitrate = 128000;
  double sound_seconds_ = 0;  // the tone's in the last recording
  CaptureRegionBackup backup_;
  TempFolder temp_;
  std::string folder_;
};

TEST_F(MpegGraphTest, RecordsTheRegionWithSoundIntoAProgramStream) {
  PatternWindow pattern;
  ASSERT_TRUE(pattern.Ok());
  const Region r = {200, 200, 200 + 320, 200 + 240, 15};
  double seconds = 0;
  const long pictures = Record(r, "region.mpg", 3000, 2000000, &seconds);
  // One picture for every frame time of the run (the first comes when the source starts).
  EXPECT_GE(pictures, static_cast<long>(seconds * r.rate) - 4);
  EXPECT_LE(pictures, static_cast<long>(seconds * r.rate) + 1);
  Expect("region.mpg", r, pictures, nullptr, false, 0, sound_seconds_);
}

TEST_F(MpegGraphTest, AppendModeKeepsTheEarlierSegment) {
  PatternWindow pattern;
  ASSERT_TRUE(pattern.Ok());
  const Region r = {64, 48, 64 + 160, 48 + 120, 10};
  double s1 = 0, s2 = 0;
  const long first = Record(r, "joined.mpg", 1500, 1000000, &s1);
  ASSERT_GT(first, 0);
  const std::string part1 = ReadAll(File("joined.mpg"));
  ASSERT_TRUE(WriteAll(File("part1.mpg"), part1));
  const long second = Record(r, "joined.mpg", 1500, 1000000, &s2);
  ASSERT_GT(second, 0);
  const std::string joined = ReadAll(File("joined.mpg"));
  // Everything of the first segment but its end code stays in place.
  ASSERT_GT(joined.size(), part1.size());
  EXPECT_EQ(0, joined.compare(0, part1.size() - 4, part1, 0, part1.size() - 4));
  Expect("part1.mpg", r, first);
  Expect("joined.mpg", r, first + second, "part1.mpg");
}

// An "MPEG-1" recording: MPEG-1 video at 30 fps for a 15 fps capture (every picture followed
// by a skipped repeat) in an MPEG-1 system stream, appended to like a program stream.
TEST_F(MpegGraphTest, Mpeg1RecordsASystemStreamAndAppends) {
  PatternWindow pattern;
  ASSERT_TRUE(pattern.Ok());
  const Region r = {96, 80, 96 + 240, 80 + 160, 15};
  double s1 = 0, s2 = 0;
  const long first = Record(r, "mpeg1.mpg", 1500, 1500000, &s1, true);
  ASSERT_GT(first, 0);
  const double sound = sound_seconds_;
  EXPECT_EQ(0, first % 2);  // pairs of a picture and its repeat
  const std::string part1 = ReadAll(File("mpeg1.mpg"));
  ASSERT_TRUE(WriteAll(File("mpeg1_part1.mpg"), part1));
  ASSERT_GE(part1.size(), 12u);
  EXPECT_EQ(0x21, part1[4] & 0xF1);  // an MPEG-1 pack header
  const long second = Record(r, "mpeg1.mpg", 1500, 1500000, &s2, true);
  ASSERT_GT(second, 0);
  Expect("mpeg1_part1.mpg", r, first, nullptr, true, 30, sound);
  Expect("mpeg1.mpg", r, first + second, "mpeg1_part1.mpg", true, 30);
}

// What the recorder does to the parameters, and what the filters then report.
TEST_F(MpegGraphTest, ParametersReadBackAsTheRecorderSetsThem) {
  // The identifiers as published.
  struct Id {
    const GUID* guid;
    const wchar_t* text;
  } ids[] = {
      {&IID_IModuleConfig, L"{486F726E-4D43-49B9-8A0C-C22A2B0524E8}"},
      {&kMuxParamOutputType, L"{6E7564E3-05FA-417A-AA8E-50E474537EC3}"},
      {&kSinkParamWriteMode, L"{4CA841F8-9677-4D23-B0BC-D033BB96D8A4}"},
      {&kVideoParamMinBitrate, L"{38A26DF5-D04E-4931-BBC2-19097F812069}"},
      {&kVideoParamMaxBitrate, L"{51EB9A74-B317-4FBB-832B-CA5C2DAA193F}"},
      {&kVideoParamBitrate, L"{BDD50372-38E2-4A26-BA15-482B70EE136C}"},
  };
  for (const Id& id : ids) {
    wchar_t text[64];
    ASSERT_GT(StringFromGUID2(*id.guid, text, 64), 0);
    EXPECT_STREQ(id.text, text);
  }

  struct Case {
    long r;
    double min, max;
  } cases[] = {
      {6000000, 3000000, 9000000},   // both bounds move
      {300000, 150000, 1000000},     // the maximum is above the rate already
      {12000000, 12000000, 18000000} // the minimum is not above the rate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r);
    dsb::ComPtr<IBaseFilter> encoder;
    ASSERT_EQ(S_OK, FindFilterByName(CLSID_LegacyAmFilterCategory, L"MainConcept MPEG-2 Video Encoder",
                                     encoder.Put()));
    ASSERT_EQ(S_OK, SetVideoBitrates(encoder.Get(), c.r));
    VARTYPE type = VT_EMPTY;
    EXPECT_EQ(c.min, ParamValue(encoder.Get(), kVideoParamMinBitrate, &type));
    EXPECT_EQ(VT_I4, type);
    EXPECT_EQ(c.max, ParamValue(encoder.Get(), kVideoParamMaxBitrate, &type));
    EXPECT_EQ(VT_I4, type);
    EXPECT_EQ(c.r, ParamValue(encoder.Get(), kVideoParamBitrate, &type));
  }

  dsb::ComPtr<IBaseFilter> mux, sink;
  ASSERT_EQ(S_OK, FindFilterByName(CLSID_LegacyAmFilterCategory, L"MainConcept MPEG Multiplexer-Plus", mux.Put()));
  ASSERT_EQ(S_OK, FindFilterByName(CLSID_LegacyAmFilterCategory, L"MainConcept Sink Filter", sink.Put()));
  VARTYPE type = VT_EMPTY;
  EXPECT_EQ(0, ParamValue(mux.Get(), kMuxParamOutputType, &type));
  EXPECT_EQ(VT_UI4, type);
  EXPECT_EQ(S_OK, SetKeepingType(mux.Get(), kMuxParamOutputType, 1));
  EXPECT_EQ(1, ParamValue(mux.Get(), kMuxParamOutputType, &type));
  EXPECT_EQ(VT_UI4, type);
  EXPECT_EQ(0, ParamValue(sink.Get(), kSinkParamWriteMode, &type));
  EXPECT_EQ(VT_I4, type);
  EXPECT_EQ(S_OK, SetKeepingType(sink.Get(), kSinkParamWriteMode, 2));
  EXPECT_EQ(2, ParamValue(sink.Get(), kSinkParamWriteMode));

  // Refusals leave the values as they were.
  dsb::ComPtr<IModuleConfig> config;
  ASSERT_EQ(S_OK, mux->QueryInterface(IID_IModuleConfig, config.PutVoid()));
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = 7;
  EXPECT_EQ(E_INVALIDARG, config->SetValue(&kMuxParamOutputType, &v));
  EXPECT_EQ(E_INVALIDARG, config->SetValue(&kSinkParamWriteMode, &v));  // not the mux's
  EXPECT_EQ(S_FALSE, config->IsSupported(&kSinkParamWriteMode));
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(L"abc");
  EXPECT_TRUE(FAILED(config->SetValue(&kMuxParamOutputType, &v)));
  VariantClear(&v);
  EXPECT_EQ(1, ParamValue(mux.Get(), kMuxParamOutputType));
  // An uncommitted change can be declined.
  v.vt = VT_I4;
  v.lVal = 0;
  EXPECT_EQ(S_OK, config->SetValue(&kMuxParamOutputType, &v));
  EXPECT_EQ(S_OK, config->DeclineChanges());
  EXPECT_EQ(1, ParamValue(mux.Get(), kMuxParamOutputType));
  long count = 0;
  EXPECT_EQ(S_OK, config->EnumParams(&count, nullptr));
  EXPECT_EQ(1, count);

  dsb::ComPtr<IBaseFilter> encoder;
  ASSERT_EQ(S_OK, FindFilterByName(CLSID_LegacyAmFilterCategory, L"MainConcept MPEG-2 Video Encoder",
                                   encoder.Put()));
  ASSERT_EQ(S_OK, encoder->QueryInterface(IID_IModuleConfig, config.PutVoid()));
  EXPECT_EQ(E_ACCESSDENIED, config->SetValue(&kVideoFigurePictures, &v));
}

// What the sink does with a file that exists when the graph starts, by write mode. A file the
// mode refuses is left as it was and the graph hears EC_ERRORABORT; the graph still runs
// (failing the state change would leave Wine's graph unable to release its filters).
TEST_F(MpegGraphTest, WriteModesKeepOrReplaceExistingFiles) {
  const std::string notes = "notes, not a recording\r\n";
  struct Case {
    const char* name;
    int mode;
    bool existing;
    bool written;
  } cases[] = {
      {"append to a text file", 2, true, false},
      {"create only over a text file", 1, true, false},
      {"replace a text file", 0, true, true},
      {"append to no file", 2, false, true},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = File(("mode" + std::to_string(index++) + ".mpg").c_str());
    if (c.existing) {
      ASSERT_TRUE(WriteAll(path, notes));
    }
    bool aborted = false;
    {
      MpegGraph g;
      const char* step = "";
      HRESULT hr = g.Build(Wide(path), 0, false, c.mode, &step);
      ASSERT_EQ(S_OK, hr) << step;
      ASSERT_TRUE(SUCCEEDED(g.Run()));
      PatternWindow::Pump(400);
      EXPECT_TRUE(SUCCEEDED(g.Stop()));
      dsb::ComPtr<IMediaEvent> events;
      ASSERT_EQ(S_OK, g.graph->QueryInterface(IID_IMediaEvent, events.PutVoid()));
      long code;
      LONG_PTR p1, p2;
      while (events->GetEvent(&code, &p1, &p2, 0) == S_OK) {
        if (code == EC_ERRORABORT) aborted = true;
        events->FreeEventParams(code, p1, p2);
      }
    }
    EXPECT_EQ(!c.written, aborted);
    const std::string now = ReadAll(path);
    if (!c.written) {
      EXPECT_EQ(notes, now);  // untouched
    } else {
      ASSERT_GE(now.size(), 14u);
      EXPECT_EQ(std::string("\0\0\1\xBA", 4), now.substr(0, 4));  // a program stream now
      EXPECT_EQ(std::string("\0\0\1\xB9", 4), now.substr(now.size() - 4));
    }
  }
  // A file in a folder that does not exist cannot be named.
  MpegGraph g;
  const char* step = "";
  EXPECT_TRUE(FAILED(g.Build(Wide(File("no such folder\\a.mpg")), 0, false, 2, &step)));
  EXPECT_STREQ("sink file name", step);
}

}  // namespace
