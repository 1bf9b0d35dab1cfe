// The "Windows Media MPEG4" recording graph as the recorder builds it, with the real capture
// graph builder and our stand-ins: screen source -> Color Space Converter -> MPEG-4 codec ->
// AVI Mux -> file writer, and the wave capture device -> AVI Mux. The files are listed in
// expect.txt for check_audio_avi.sh (size, rate, frame count, pixels, audio).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "peers/audio_avi_tests/audio_test_support.h"
#include "peers/tests/capture_graph.h"
#include "peers/tests/test_pattern.h"
#include "tests/support/temp_folder.h"

namespace {

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

struct Region {
  int left, top, right, bottom, rate;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

struct Mpeg4Graph {
  dsb::ComPtr<IGraphBuilder> graph;
  dsb::ComPtr<ICaptureGraphBuilder2> builder;
  dsb::ComPtr<IMediaControl> control;
  dsb::ComPtr<IBaseFilter> mux, writer, source, converter, codec, audio;

  // The file's mux and writer: what SetOutputFileName makes, or, where it is not implemented
  // (Wine), the same filters by class id with the mux's output connected first.
  HRESULT AddMuxAndWriter(const std::wstring& file, const char** step) {
    *step = "SetOutputFileName";
    dsb::ComPtr<IFileSinkFilter> sink;
    HRESULT hr = builder->SetOutputFileName(&MEDIASUBTYPE_Avi, file.c_str(), mux.Put(), sink.Put());
    if (SUCCEEDED(hr)) return hr;
    *step = "AVI Mux";
    hr = CoCreateInstance(CLSID_AviDest, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, mux.PutVoid());
    if (SUCCEEDED(hr)) hr = graph->AddFilter(mux.Get(), L"AVI Mux");
    if (FAILED(hr)) return hr;
    *step = "file writer";
    hr = CoCreateInstance(CLSID_FileWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, writer.PutVoid());
    if (SUCCEEDED(hr)) hr = graph->AddFilter(writer.Get(), L"File writer");
    if (SUCCEEDED(hr)) hr = writer.As(sink, IID_IFileSinkFilter);
    if (SUCCEEDED(hr)) hr = sink->SetFileName(file.c_str(), nullptr);
    if (FAILED(hr)) return hr;
    *step = "connect mux to writer";
    dsb::ComPtr<IPin> out, in;
    hr = FirstFreePin(mux.Get(), PINDIR_OUTPUT, out.Put());
    if (SUCCEEDED(hr)) hr = FirstFreePin(writer.Get(), PINDIR_INPUT, in.Put());
    if (SUCCEEDED(hr)) hr = graph->ConnectDirect(out.Get(), in.Get(), nullptr);
    return hr;
  }

  HRESULT Add(const GUID& category, const wchar_t* name, dsb::ComPtr<IBaseFilter>& filter) {
    HRESULT hr = FindFilterByName(category, name, filter.Put());
    return SUCCEEDED(hr) ? graph->AddFilter(filter.Get(), name) : hr;
  }

  // video_bits: 0 for the source's own format, or 32 to have the converter convert.
  HRESULT Build(const std::wstring& file, int rate, bool with_audio, int video_bits, const char** step) {
    *step = "graph";
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IGraphBuilder, graph.PutVoid());
    if (SUCCEEDED(hr)) hr = CoCreateInstance(CLSID_CaptureGraphBuilder2, nullptr, CLSCTX_INPROC_SERVER,
                                             IID_ICaptureGraphBuilder2, builder.PutVoid());
    if (SUCCEEDED(hr)) hr = builder->SetFiltergraph(graph.Get());
    if (SUCCEEDED(hr)) hr = graph.As(control, IID_IMediaControl);
    if (FAILED(hr)) return hr;
    hr = AddMuxAndWriter(file, step);
    if (FAILED(hr)) return hr;

    *step = "URevazaDarture";
    hr = Add(CLSID_VideoInputDeviceCategory, L"URevazaDarture", source);
    if (FAILED(hr)) return hr;
    *step = "Color Space Converter";
    hr = Add(CLSID_LegacyAmFilterCategory, L"Color Space Converter", converter);
    if (FAILED(hr)) return hr;
    *step = "Microsoft MPEG-4 Video Codec V3";
    hr = Add(CLSID_VideoCompressorCategory, L"Microsoft MPEG-4 Video Codec V3", codec);
    if (FAILED(hr)) return hr;
    if (video_bits) {
      *step = "source format";
      hr = SetSourceBits(video_bits);
      if (FAILED(hr)) return hr;
    }
    *step = "RenderStream source -> converter -> codec";
    hr = builder->RenderStream(nullptr, nullptr, source.Get(), converter.Get(), codec.Get());
    if (FAILED(hr)) return hr;
    *step = "RenderStream codec -> mux";
    hr = builder->RenderStream(nullptr, nullptr, codec.Get(), nullptr, mux.Get());
    if (FAILED(hr)) return hr;

    if (with_audio) {
      *step = "audio device";
      hr = Add(CLSID_AudioInputDeviceCategory, kWaveCaptureName, audio);
      if (FAILED(hr)) return hr;
      *step = "IAMBufferNegotiation";
      dsb::ComPtr<IAMBufferNegotiation> negotiation;
      hr = builder->FindInterface(nullptr, nullptr, audio.Get(), IID_IAMBufferNegotiation,
                                  negotiation.PutVoid());
      if (FAILED(hr)) return hr;
      ALLOCATOR_PROPERTIES props = {-1, 37500, -1, -1};
      hr = negotiation->SuggestAllocatorProperties(&props);
      if (FAILED(hr)) return hr;
      *step = "RenderStream audio -> mux";
      hr = builder->RenderStream(nullptr, nullptr, audio.Get(), nullptr, mux.Get());
      if (FAILED(hr)) return hr;
    }

    // Configured after everything is connected, as the recorder does: master stream 1, full
    // interleaving, (rate div 10) s + 1/rate s of interleave time, no preroll.
    *step = "IConfigAviMux";
    dsb::ComPtr<IConfigAviMux> config;
    hr = mux.As(config, IID_IConfigAviMux);
    if (SUCCEEDED(hr)) hr = config->SetMasterStream(1);
    if (FAILED(hr)) return hr;
    *step = "interleaving";
    dsb::ComPtr<IConfigInterleaving> interleaving;
    hr = mux.As(interleaving, IID_IConfigInterleaving);
    if (SUCCEEDED(hr)) hr = interleaving->put_Mode(INTERLEAVE_FULL);
    if (FAILED(hr)) return hr;
    REFERENCE_TIME interleave = (rate / 10) * 10000000LL + 10000000LL / rate, preroll = 0;
    return interleaving->put_Interleaving(&interleave, &preroll);
  }

  HRESULT SetSourceBits(int bits) {
    dsb::ComPtr<IPin> capture;
    dsb::ComPtr<IAMStreamConfig> config;
    HRESULT hr = FindPinByName(source.Get(), PINDIR_OUTPUT, L"Capture", capture.Put());
    if (SUCCEEDED(hr)) hr = capture.As(config, IID_IAMStreamConfig);
    if (FAILED(hr)) return hr;
    int count = 0, size = 0;
    hr = config->GetNumberOfCapabilities(&count, &size);
    if (FAILED(hr)) return hr;
    hr = VFW_E_INVALIDMEDIATYPE;
    for (int i = 0; i < count; ++i) {
      AM_MEDIA_TYPE* mt = nullptr;
      VIDEO_STREAM_CONFIG_CAPS caps;
      if (config->GetStreamCaps(i, &mt, reinterpret_cast<BYTE*>(&caps)) != S_OK) continue;
      if (reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat)->bmiHeader.biBitCount == bits)
        hr = config->SetFormat(mt);
      CoTaskMemFree(mt->pbFormat);
      CoTaskMemFree(mt);
    }
    return hr;
  }

  // The filter downstream of filter's output pin, or nullptr.
  dsb::ComPtr<IBaseFilter> Downstream(IBaseFilter* filter) {
    dsb::ComPtr<IPin> out;
    dsb::ComPtr<IEnumPins> pins;
    if (FAILED(filter->EnumPins(pins.Put()))) return {};
    while (pins->Next(1, out.Put(), nullptr) == S_OK) {
      PIN_DIRECTION d;
      if (SUCCEEDED(out->QueryDirection(&d)) && d == PINDIR_OUTPUT) return OwnerOf(PeerOf(out.Get()).Get());
    }
    return {};
  }
};

class Mpeg4AviTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { pattern_ = new PatternWindow(); }
  static void TearDownTestSuite() {
    delete pattern_;
    pattern_ = nullptr;
  }
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    folder_ = OutputFolder(temp_.path());
    ASSERT_TRUE(pattern_->Ok());
  }
  void TearDown() override { CoUninitialize(); }
  std::string File(const char* name) const { return folder_ + "\\" + name; }

  // Runs for about ms keeping the pattern painted; the seconds between Run and Stop.
  double Record(Mpeg4Graph& g, DWORD ms) {
    DWORD start = GetTickCount();
    HRESULT hr = g.control->Run();
    EXPECT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
    PatternWindow::Pump(ms);
    hr = g.control->Stop();
    EXPECT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
    return (GetTickCount() - start) / 1000.0;
  }

  // The file's line in expect.txt: video format, frame count range, the four corners'
  // colours, and the audio stream when there is one.
  void ExpectFile(const char* name, const Region& r, double seconds, bool audio) {
    double expected = seconds * r.rate;
    char line[600];
    int n = snprintf(line, sizeof line, "kind=avi file=%s vcodec=mpeg4 tolerance=8 width=%d height=%d rate=%d min=%d max=%d",
                     name, r.Width(), r.Height(), r.rate, static_cast<int>(expected * 0.85 - 2),
                     static_cast<int>(expected + 2));
    if (audio) n += snprintf(line + n, sizeof line - n, " audio=pcm_s16le:2:44100");
    const int xs[2] = {0, r.Width() - 1}, ys[2] = {0, r.Height() - 1};
    for (int x : xs)
      for (int y : ys) {
        Rgb c = PatternColor(r.left + x, r.top + y);
        n += snprintf(line + n, sizeof line - n, " probe=%d:%d:%d:%d:%d", x, y, c.r, c.g, c.b);
      }
    ASSERT_TRUE(AppendExpectation(folder_, line));
  }

  CaptureRegionBackup region_backup_;
  TempFolder temp_;
  std::string folder_;
  static PatternWindow* pattern_;
};

PatternWindow* Mpeg4AviTest::pattern_ = nullptr;

TEST_F(Mpeg4AviTest, RecordsTheScreenAndTheSoundIntoAnAvi) {
  MixerLinesBackup lines;
  const Region r = {120, 96, 120 + 320, 96 + 240, 15};
  ASSERT_TRUE(WriteCaptureRegion(r.left, r.top, r.right, r.bottom, r.rate));
  std::string tone = temp_.File("tone-source.wav");
  ASSERT_TRUE(WriteToneFile(tone, 1.0));
  double seconds = 0;
  {
    Mpeg4Graph g;
    const char* step = "";
    HRESULT hr = g.Build(Wide(File("mpeg4.avi")), r.rate, true, 0, &step);
    ASSERT_EQ(S_OK, hr) << step << " 0x" << std::hex << hr;
    // The chain the capture graph builder made.
    EXPECT_EQ(g.converter.Get(), g.Downstream(g.source.Get()).Get());
    EXPECT_EQ(g.codec.Get(), g.Downstream(g.converter.Get()).Get());
    EXPECT_EQ(g.mux.Get(), g.Downstream(g.codec.Get()).Get());
    EXPECT_EQ(g.mux.Get(), g.Downstream(g.audio.Get()).Get());
    // Planar YUV from the source, which the converter and the codec list as preferred: the
    // converter passes it through to the codec as it came.
    for (IBaseFilter* filter : {g.converter.Get(), g.codec.Get()}) {
      dsb::ComPtr<IPin> in;
      ASSERT_EQ(S_OK, FindPinByName(filter, PINDIR_INPUT, L"Input", in.Put()));
      AM_MEDIA_TYPE mt;
      ASSERT_EQ(S_OK, in->ConnectionMediaType(&mt));
      EXPECT_TRUE(mt.subtype == MEDIASUBTYPE_IYUV);
      CoTaskMemFree(mt.pbFormat);
    }

    // The codec's configuration: the dialog returns at once, the state round-trips.
    dsb::ComPtr<IAMVfwCompressDialogs> dialogs;
    ASSERT_EQ(S_OK, g.codec.As(dialogs, IID_IAMVfwCompressDialogs));
    DWORD before = GetTickCount();
    EXPECT_EQ(S_OK, dialogs->ShowDialog(VfwCompressDialog_Config, nullptr));
    EXPECT_LT(GetTickCount() - before, 1000u);
    int size = 0;
    ASSERT_EQ(S_OK, dialogs->GetState(nullptr, &size));
    ASSERT_GT(size, 0);
    std::string state(static_cast<size_t>(size), '\0');
    ASSERT_EQ(S_OK, dialogs->GetState(&state[0], &size));
    EXPECT_EQ(S_OK, dialogs->SetState(&state[0], size));
    std::string garbage(static_cast<size_t>(size), '\x5A');
    EXPECT_EQ(E_INVALIDARG, dialogs->SetState(&garbage[0], size));

    ASSERT_TRUE(PlaySoundA(tone.c_str(), nullptr, SND_ASYNC | SND_FILENAME | SND_LOOP));
    seconds = Record(g, 3000);
    PlaySoundA(nullptr, nullptr, 0);
  }  // released: the file writer closes the file
  ExpectFile("mpeg4.avi", r, seconds, true);
}

// RGB32 from the source: the converter turns it into RGB24 for the codec, pixels intact.
TEST_F(Mpeg4AviTest, ConverterTurnsRgb32IntoRgb24) {
  const Region r = {260, 230, 260 + 96, 230 + 64, 10};
  ASSERT_TRUE(WriteCaptureRegion(r.left, r.top, r.right, r.bottom, r.rate));
  double seconds = 0;
  {
    Mpeg4Graph g;
    const char* step = "";
    HRESULT hr = g.Build(Wide(File("converted.avi")), r.rate, false, 32, &step);
    ASSERT_EQ(S_OK, hr) << step << " 0x" << std::hex << hr;
    dsb::ComPtr<IPin> in;
    ASSERT_EQ(S_OK, FindPinByName(g.converter.Get(), PINDIR_INPUT, L"Input", in.Put()));
    AM_MEDIA_TYPE mt;
    ASSERT_EQ(S_OK, in->ConnectionMediaType(&mt));
    EXPECT_EQ(MEDIASUBTYPE_RGB32, mt.subtype);
    CoTaskMemFree(mt.pbFormat);
    dsb::ComPtr<IPin> codec_in;
    ASSERT_EQ(S_OK, FindPinByName(g.codec.Get(), PINDIR_INPUT, L"Input", codec_in.Put()));
    ASSERT_EQ(S_OK, codec_in->ConnectionMediaType(&mt));
    EXPECT_EQ(MEDIASUBTYPE_RGB24, mt.subtype);
    CoTaskMemFree(mt.pbFormat);
    seconds = Record(g, 1200);
  }
  ExpectFile("converted.avi", r, seconds, false);
}

}  // namespace
