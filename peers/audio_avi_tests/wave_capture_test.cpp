// The wave capture device and WAV Dest in real graphs under Wine: a tone played with
// PlaySound is recorded into a WAV file; the mixer lines switch and stay switched; the stream
// format refuses inconsistent formats; buffer suggestions are honoured.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "peers/audio_avi_tests/audio_test_support.h"
#include "peers/tests/capture_graph.h"
#include "tests/support/temp_folder.h"

namespace {

// Copies each char into a wchar_t by value, which maps ASCII paths unchanged.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Wave capture and WAV Dest in one graph, the capture device's first output pin connected to
// "In" as the audio test graph connects them.
struct WavGraph {
  // Owns the graph; control, filters and pins are obtained from it by Build.
  dsb::ComPtr<IGraphBuilder> graph;
  dsb::ComPtr<IMediaControl> control;
  dsb::ComPtr<IBaseFilter> capture, wav_dest;
  dsb::ComPtr<IPin> out, in;

  // Each step runs only if the previous ones succeeded, so the first failure's HRESULT is
  // returned. Connect, SetFile and StreamConfig need a successful Build.
  HRESULT Build() {
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IGraphBuilder, graph.PutVoid());
    if (SUCCEEDED(hr)) hr = graph.As(control, IID_IMediaControl);
    if (SUCCEEDED(hr)) hr = FindFilterByName(CLSID_AudioInputDeviceCategory, kWaveCaptureName, capture.Put());
    if (SUCCEEDED(hr)) hr = graph->AddFilter(capture.Get(), kWaveCaptureName);
    if (SUCCEEDED(hr)) hr = FindFilterByName(CLSID_LegacyAmFilterCategory, L"WAV Dest", wav_dest.Put());
    if (SUCCEEDED(hr)) hr = graph->AddFilter(wav_dest.Get(), L"WAV Dest");
    // Takes the capture device's first free output pin, as the audio test graph does.
    if (SUCCEEDED(hr)) hr = FirstFreePin(capture.Get(), PINDIR_OUTPUT, out.Put());
    if (SUCCEEDED(hr)) hr = FindPinByName(wav_dest.Get(), PINDIR_INPUT, L"In", in.Put());
    return hr;
  }
  // A null media type lets the two pins negotiate the format themselves.
  HRESULT Connect() { return graph->ConnectDirect(out.Get(), in.Get(), nullptr); }
  HRESULT SetFile(const std::string& path) {
    dsb::ComPtr<IFileSinkFilter> sink;
    HRESULT hr = wav_dest.As(sink, IID_IFileSinkFilter);
    // Fails with the QueryInterface error when WAV Dest offers no IFileSinkFilter.
    return SUCCEEDED(hr) ? sink->SetFileName(Wide(path).c_str(), nullptr) : hr;
  }
  // The result of As is not checked here; the returned pointer stays empty when the pin lacks
  // IAMStreamConfig, which callers test.
  dsb::ComPtr<IAMStreamConfig> StreamConfig() {
    dsb::ComPtr<IAMStreamConfig> config;
    out.As(config, IID_IAMStreamConfig);
    return config;
  }
};

// Assumes the format block is a WAVEFORMATEX; callers check formattype first or built the type
// themselves.
WAVEFORMATEX* Wave(AM_MEDIA_TYPE* mt) { return reinterpret_cast<WAVEFORMATEX*>(mt->pbFormat); }

// Releases a type allocated by GetFormat or GetStreamCaps: format block, then pUnk, then the
// struct. A null type is ignored.
void FreeType(AM_MEDIA_TYPE* mt) {
  if (!mt) return;
  CoTaskMemFree(mt->pbFormat);
  if (mt->pUnk) mt->pUnk->Release();
  CoTaskMemFree(mt);
}

// A PCM media type for the given fields, as a caller of SetFormat would fill it.
struct PcmType {
  // mt borrows wf as its format block and nothing is allocated, so these types are never passed to
  // FreeType.
  AM_MEDIA_TYPE mt = {};
  WAVEFORMATEX wf = {};
  // Block align and byte rate are taken separately so cases can make them disagree with channels
  // and bits.
  PcmType(WORD channels, DWORD rate, WORD bits, WORD align, DWORD avg) {
    // Field order: tag, channels, rate, bytes per second, block align, bits, and cbSize 0.
    wf = {WAVE_FORMAT_PCM, channels, rate, avg, align, bits, 0};
    mt.majortype = MEDIATYPE_Audio;
    mt.subtype = MEDIASUBTYPE_PCM;
    mt.formattype = FORMAT_WaveFormatEx;
    mt.cbFormat = sizeof wf;
    mt.pbFormat = reinterpret_cast<BYTE*>(&wf);
  }
  // Derives the matching fields, e.g. 2 channels of 16 bits at 44100 Hz give align 4 and 176400
  // bytes per second.
  static PcmType Consistent(WORD channels, DWORD rate, WORD bits) {
    WORD align = static_cast<WORD>(channels * bits / 8);
    return PcmType(channels, rate, bits, align, rate * align);
  }
};

// The ASSERTs return from this helper only, so the calling test goes on after a failure here.
void ExpectFormat(IAMStreamConfig* config, WORD channels, DWORD rate, WORD bits) {
  AM_MEDIA_TYPE* mt = nullptr;
  ASSERT_EQ(S_OK, config->GetFormat(&mt));
  ASSERT_EQ(FORMAT_WaveFormatEx, mt->formattype);
  const WAVEFORMATEX* wf = Wave(mt);
  EXPECT_EQ(WAVE_FORMAT_PCM, wf->wFormatTag);
  EXPECT_EQ(channels, wf->nChannels);
  EXPECT_EQ(rate, wf->nSamplesPerSec);
  EXPECT_EQ(bits, wf->wBitsPerSample);
  // E.g. 2 channels of 16 bits give block align 4.
  EXPECT_EQ(channels * bits / 8, wf->nBlockAlign);
  EXPECT_EQ(rate * wf->nBlockAlign, wf->nAvgBytesPerSec);
  FreeType(mt);
}

class WaveCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own apartment; TearDown runs after the test body's COM pointers are
    // released, so they are gone before CoUninitialize.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    folder_ = OutputFolder(temp_.path());
  }
  void TearDown() override { CoUninitialize(); }
  // Joins with a backslash, the separator the Windows paths use.
  std::string File(const char* name) const { return folder_ + "\\" + name; }

  TempFolder temp_;
  std::string folder_;
};

TEST_F(WaveCaptureTest, RecordsAPlayedToneThroughWavDest) {
  // Held for the whole test, so it is destroyed only after the graph scope below has closed.
  MixerLinesBackup lines;
  std::string tone = temp_.File("tone-source.wav");
  ASSERT_TRUE(WriteToneFile(tone, 1.0));
  std::string recorded = File("tone.wav");
  // Wall time from Run to Stop, the upper bound for the recording's length.
  double seconds = 0;
  {
    // The scope releases the graph and its filters before the file is read back below.
    WavGraph g;
    ASSERT_EQ(S_OK, g.Build());
    EXPECT_EQ(L"Capture", PinName(g.out.Get()));
    // "Stereo Mix" hears what is played.
    dsb::ComPtr<IPin> stereo_mix;
    dsb::ComPtr<IAMAudioInputMixer> mixer;
    ASSERT_EQ(S_OK, FindPinByName(g.capture.Get(), PINDIR_INPUT, L"Stereo Mix", stereo_mix.Put()));
    ASSERT_EQ(S_OK, stereo_mix.As(mixer, IID_IAMAudioInputMixer));
    ASSERT_EQ(S_OK, mixer->put_Enable(TRUE));
    ASSERT_EQ(S_OK, g.SetFile(recorded));
    ASSERT_EQ(S_OK, g.Connect());

    // A live source: paused, the graph cannot cue. The device starts recording when paused,
    // so its slow start (nothing for up to 2 s) is over by the time the graph runs.
    ASSERT_TRUE(PlaySoundA(tone.c_str(), nullptr, SND_ASYNC | SND_FILENAME | SND_LOOP));
    ASSERT_TRUE(SUCCEEDED(g.control->Pause()));
    OAFilterState state;
    // A live source paused with a 1000 ms wait reports VFW_S_CANT_CUE and still reaches
    // State_Paused.
    EXPECT_EQ(VFW_S_CANT_CUE, g.control->GetState(1000, &state));
    EXPECT_EQ(State_Paused, state);
    PumpFor(1000);
    // Taken before Run so seconds covers the whole running time.
    DWORD start = GetTickCount();
    ASSERT_EQ(S_OK, g.control->Run());
    PumpFor(2500);
    EXPECT_TRUE(SUCCEEDED(g.control->Stop()));
    seconds = (GetTickCount() - start) / 1000.0;
    // A null sound stops the looping tone.
    PlaySoundA(nullptr, nullptr, 0);
  }

  WavContents wav;
  ASSERT_TRUE(ReadWav(recorded, &wav)) << recorded;
  EXPECT_EQ(WAVE_FORMAT_PCM, wav.tag);
  EXPECT_EQ(2, wav.channels);
  EXPECT_EQ(44100u, wav.rate);
  EXPECT_EQ(16, wav.bits);
  EXPECT_EQ(4, wav.block_align);
  EXPECT_EQ(176400u, wav.avg_bytes);
  EXPECT_EQ(wav.file_size - 8, wav.riff_size);  // sizes fixed up at stop
  // Two interleaved channels per frame: e.g. 110250 samples are 55125 frames, 1.25 s.
  double recorded_seconds = wav.samples.size() / 2 / 44100.0;
  // Some of the run can still fall into the device's slow start.
  EXPECT_GT(recorded_seconds, 1.0);
  // 0.2 s of slack over the measured run, the same margin written as max below.
  EXPECT_LE(recorded_seconds, seconds + 0.2);
  EXPECT_GE(ToneBlocks(wav, kToneHz), 3) << "the played tone is not in the recording";

  char line[256];
  // The expectation's max uses the same 0.2 s slack as the check above.
  snprintf(line, sizeof line, "kind=wav file=tone.wav channels=2 rate=44100 format=s16 min=1.0 max=%.1f",
           seconds + 0.2);
  ASSERT_TRUE(AppendExpectation(folder_, line));
}

TEST_F(WaveCaptureTest, MixerLinesSwitchAndStaySwitched) {
  MixerLinesBackup backup;
  WavGraph g;
  ASSERT_EQ(S_OK, g.Build());
  std::vector<dsb::ComPtr<IPin>> pins = InputPins(g.capture.Get());
  const std::wstring names[] = {L"Stereo Mix", L"Microphone", L"Line In"};
  // The device must show exactly these three lines, in the order of names.
  ASSERT_EQ(3u, pins.size());
  std::vector<dsb::ComPtr<IAMAudioInputMixer>> mixers(3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(names[i], PinName(pins[i].Get()));
    ASSERT_EQ(S_OK, pins[i].As(mixers[i], IID_IAMAudioInputMixer)) << i;
  }
  // Select each line in turn the way the audio source setup does: the chosen one on, the
  // others off. A second instance of the device (another graph, another program) sees it.
  for (int selected = 0; selected < 3; ++selected) {
    // Exactly one line is enabled in each round.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(S_OK, mixers[i]->put_Enable(i == selected ? TRUE : FALSE));
    dsb::ComPtr<IBaseFilter> other;
    // A fresh instance from the device category, never added to any graph.
    ASSERT_EQ(S_OK, FindFilterByName(CLSID_AudioInputDeviceCategory, kWaveCaptureName, other.Put()));
    std::vector<dsb::ComPtr<IPin>> other_pins = InputPins(other.Get());
    ASSERT_EQ(3u, other_pins.size());
    for (int i = 0; i < 3; ++i) {
      // -1 is neither TRUE nor FALSE, so a result the call never wrote shows in the printed
      // values.
      BOOL on = -1, other_on = -1;
      dsb::ComPtr<IAMAudioInputMixer> other_mixer;
      ASSERT_EQ(S_OK, other_pins[i].As(other_mixer, IID_IAMAudioInputMixer));
      EXPECT_EQ(S_OK, mixers[i]->get_Enable(&on));
      EXPECT_EQ(S_OK, other_mixer->get_Enable(&other_on));
      // Any nonzero value counts as enabled.
      EXPECT_EQ(i == selected, on != FALSE) << "line " << i << " after selecting " << selected;
      EXPECT_EQ(on, other_on) << "line " << i;
    }
  }
  EXPECT_EQ(E_POINTER, mixers[0]->get_Enable(nullptr));
  // A mixer line takes no connection.
  EXPECT_TRUE(FAILED(g.graph->ConnectDirect(g.out.Get(), pins[0].Get(), nullptr)));
}

TEST_F(WaveCaptureTest, StreamConfigRefusesInconsistentFormatsAndKeepsASaneOne) {
  WavGraph g;
  ASSERT_EQ(S_OK, g.Build());
  dsb::ComPtr<IAMStreamConfig> config = g.StreamConfig();
  ASSERT_TRUE(config);
  ExpectFormat(config.Get(), 2, 44100, 16);  // the default

  int count = 0, size = 0;
  ASSERT_EQ(S_OK, config->GetNumberOfCapabilities(&count, &size));
  ASSERT_GT(count, 0);
  // The capability struct size must match, since caps at 210 is filled through a byte pointer.
  ASSERT_EQ(static_cast<int>(sizeof(AUDIO_STREAM_CONFIG_CAPS)), size);
  for (int i = 0; i < count; ++i) {
    AM_MEDIA_TYPE* mt = nullptr;
    AUDIO_STREAM_CONFIG_CAPS caps;
    ASSERT_EQ(S_OK, config->GetStreamCaps(i, &mt, reinterpret_cast<BYTE*>(&caps)));
    EXPECT_EQ(MEDIATYPE_Audio, caps.guid);
    EXPECT_LE(caps.MinimumSampleFrequency, 44100u);
    EXPECT_GE(caps.MaximumSampleFrequency, 44100u);
    // Each capability's own type must be accepted back.
    EXPECT_EQ(S_OK, config->SetFormat(mt)) << "capability " << i;  // each one is usable
    // GetStreamCaps allocated the type, so it is released here.
    FreeType(mt);
  }
  // Kept for reuse while the pins are connected below.
  PcmType cd = PcmType::Consistent(2, 44100, 16);
  ASSERT_EQ(S_OK, config->SetFormat(&cd.mt));

  // The audio source setup's request: the current format with 128 bits per sample, block
  // align 32 and 1411200 bytes per second.
  AM_MEDIA_TYPE* request = nullptr;
  // Starts from the current format so only the listed fields differ; 2 × 128 / 8 = 32 and 32 ×
  // 44100 = 1411200 agree, yet the type is refused.
  ASSERT_EQ(S_OK, config->GetFormat(&request));
  Wave(request)->nChannels = 2;
  Wave(request)->nSamplesPerSec = 44100;
  Wave(request)->nAvgBytesPerSec = 1411200;
  Wave(request)->nBlockAlign = 32;
  Wave(request)->wBitsPerSample = 128;
  EXPECT_EQ(VFW_E_INVALIDMEDIATYPE, config->SetFormat(request));
  FreeType(request);
  // A refused type leaves the previous format in place.
  ExpectFormat(config.Get(), 2, 44100, 16);

  struct Case {
    const char* what;
    PcmType type;
  };
  // The first three disagree with their own fields (align 32 for 4, 1411200 for 176400, zero
  // channels); 96 kHz and 24-bit are self-consistent but still refused.
  Case cases[] = {
      {"block align off", PcmType(2, 44100, 16, 32, 176400)},
      {"bytes per second off", PcmType(2, 44100, 16, 4, 1411200)},
      {"no channels", PcmType(0, 44100, 16, 0, 0)},
      {"96 kHz", PcmType::Consistent(2, 96000, 16)},
      {"24-bit", PcmType::Consistent(2, 44100, 24)},
      {"not PCM", PcmType::Consistent(2, 44100, 16)},
      {"video format block", PcmType::Consistent(2, 44100, 16)},
      {"short format block", PcmType::Consistent(2, 44100, 16)},
  };
  // The last three are built consistent and then broken one field each.
  cases[5].type.mt.subtype = MEDIASUBTYPE_IEEE_FLOAT;
  cases[6].type.mt.formattype = FORMAT_VideoInfo;
  // 8 bytes are less than the 16-byte PCM part of WAVEFORMATEX.
  cases[7].type.mt.cbFormat = 8;
  for (Case& c : cases) {
    EXPECT_EQ(VFW_E_INVALIDMEDIATYPE, config->SetFormat(&c.type.mt)) << c.what;
    ExpectFormat(config.Get(), 2, 44100, 16);
  }
  EXPECT_EQ(E_POINTER, config->SetFormat(nullptr));

  // A consistent format is taken, offered for the connection and used by it.
  PcmType mono = PcmType::Consistent(1, 22050, 16);
  ASSERT_EQ(S_OK, config->SetFormat(&mono.mt));
  ExpectFormat(config.Get(), 1, 22050, 16);
  ASSERT_EQ(S_OK, g.Connect());
  // ConnectionMediaType fills this caller-owned struct; its format block is freed after each use.
  AM_MEDIA_TYPE connected;
  ASSERT_EQ(S_OK, g.in->ConnectionMediaType(&connected));
  EXPECT_EQ(22050u, reinterpret_cast<WAVEFORMATEX*>(connected.pbFormat)->nSamplesPerSec);
  EXPECT_EQ(1, reinterpret_cast<WAVEFORMATEX*>(connected.pbFormat)->nChannels);
  CoTaskMemFree(connected.pbFormat);
  // Changed while connected: the pins are connected again with the new format.
  ASSERT_EQ(S_OK, config->SetFormat(&cd.mt));
  ExpectFormat(config.Get(), 2, 44100, 16);
  ASSERT_EQ(S_OK, g.in->ConnectionMediaType(&connected));
  EXPECT_EQ(44100u, reinterpret_cast<WAVEFORMATEX*>(connected.pbFormat)->nSamplesPerSec);
  CoTaskMemFree(connected.pbFormat);
}

TEST_F(WaveCaptureTest, BufferSuggestionsAreHonouredWithMinusOneForTheFiltersChoice) {
  struct Case {
    const char* what;
    ALLOCATOR_PROPERTIES suggested, want;
  };
  // -1 leaves a field to the filter; the filter's defaults are 8 buffers, align 1, prefix 0, and
  // 17640 bytes is 100 ms of the default 176400 bytes per second.
  const Case cases[] = {
      {"recording graph: size only", {-1, 37500, -1, -1}, {8, 37500, 1, 0}},
      {"source setup: everything", {6, 70560, 32, 0}, {6, 70560, 32, 0}},
      {"filter's choice: 100 ms", {-1, -1, -1, -1}, {8, 17640, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new graph per case, because a suggestion only counts before the pins connect.
    WavGraph g;
    ASSERT_EQ(S_OK, g.Build());
    dsb::ComPtr<IAMBufferNegotiation> negotiation;
    ASSERT_EQ(S_OK, g.out.As(negotiation, IID_IAMBufferNegotiation));
    ALLOCATOR_PROPERTIES none;
    // Before connection there is no allocator to report.
    EXPECT_EQ(VFW_E_NOT_CONNECTED, negotiation->GetAllocatorProperties(&none));
    ASSERT_EQ(S_OK, negotiation->SuggestAllocatorProperties(&c.suggested));
    ASSERT_EQ(S_OK, g.Connect());
    ALLOCATOR_PROPERTIES actual = {};
    ASSERT_EQ(S_OK, negotiation->GetAllocatorProperties(&actual));
    EXPECT_EQ(c.want.cBuffers, actual.cBuffers);
    EXPECT_EQ(c.want.cbBuffer, actual.cbBuffer);
    EXPECT_EQ(c.want.cbAlign, actual.cbAlign);
    EXPECT_EQ(c.want.cbPrefix, actual.cbPrefix);
    // Too late once connected.
    EXPECT_EQ(VFW_E_ALREADY_CONNECTED, negotiation->SuggestAllocatorProperties(&c.suggested));
  }
  WavGraph g;
  ASSERT_EQ(S_OK, g.Build());
  dsb::ComPtr<IAMBufferNegotiation> negotiation;
  ASSERT_EQ(S_OK, g.out.As(negotiation, IID_IAMBufferNegotiation));
  // Zero buffers, zero size, alignment 3 and a negative prefix are each refused.
  const ALLOCATOR_PROPERTIES bad[] = {{0, 1000, 1, 0}, {4, 0, 1, 0}, {4, 1000, 3, 0}, {4, 1000, 1, -7}};
  for (const ALLOCATOR_PROPERTIES& b : bad) EXPECT_EQ(E_INVALIDARG, negotiation->SuggestAllocatorProperties(&b));
  EXPECT_EQ(E_POINTER, negotiation->SuggestAllocatorProperties(nullptr));
}

}  // namespace
