// The ASF writer stand-in as the recorder uses it: added through the recorder's own set-up
// (profile file, wmvcore, CLSID_WMAsfWriter), with pins laid out from the profile, and in real
// graphs: screen source -> "Video Input 01" by RenderStream, a tone source -> ACM Wrapper ->
// "Audio Input 01". Each recording is listed with what ffprobe must find in it in expect.txt,
// which check_asf.sh verifies.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "peers/asf_writer/tests/test_sources.h"
#include "platform/dshow_asf.h"
#include "recorder/engine/asf_writer_setup.h"
#include "recorder/engine/capture_source_config.h"
#include "recorder/engine/com_ptr.h"
#include "recorder/engine/filter_toolkit.h"
#include "recorder/engine/wm_profile_file.h"
#include "recorder/engine/wm_profile_text.h"
#include "recorder/region/region_state.h"
#include "recorder/settings/settings_window_fields.h"
#include "tests/shell/dshow_test_support.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_folder.h"
#include "ui/program_folder.h"
#include "ui/trace.h"

namespace {

std::vector<std::string> InputPinNames(IBaseFilter* filter) {
  std::vector<std::string> names;
  if (FAILED(ListPinNames(filter, kPinInput))) return names;
  return g_inputPinNames.names;
}

bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

class AsfWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    com_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    saved_ = ProgramFolder();
    SetProgramFolder(folder_.path().c_str());
    g_settingsWindow = nullptr;
    ASSERT_GE(g_graphSet.Create(), 0);
    const char* out = std::getenv("TAVLO_ASF_OUT");
    out_ = out && *out ? out : folder_.path();
  }
  void TearDown() override {
    if (g_graphSet.m_pMC) g_graphSet.m_pMC->Stop();
    extra_.clear();
    g_graphSet.RemoveAndReleaseFilters();
    ReleaseAsfWriterObjects();
    g_graphSet.ReleaseInterfaces();
    SetProgramFolder(saved_.c_str());
    if (com_) CoUninitialize();
  }

  // Adds a filter the recorder does not keep by role; released at the end of the test.
  IBaseFilter* Keep(IBaseFilter* filter) {
    extra_.emplace_back(filter);
    return filter;
  }

  bool com_ = false;
  TempFolder folder_;
  std::string saved_, out_;
  MessageRecorder messages_;
  std::vector<ComPtr<IBaseFilter>> extra_;
};

// ------------------------------------------------------------------ set-up through the recorder

struct Layout {
  const char* what;
  bool audio, video;
  std::vector<std::string> pins;
};

TEST_F(AsfWriterTest, RecorderSetUpLaysOutThePinsOfEachProfile) {
  const Layout layouts[] = {
      {"audio and video", true, true, {"Audio Input 01", "Video Input 01"}},
      {"video only", false, true, {"Video Input 01"}},
      {"audio only", true, false, {"Audio Input 01"}},
  };
  for (const auto& l : layouts) {
    SCOPED_TRACE(l.what);
    const int written = l.audio && l.video ? WriteAudioVideoProfile(640, 480, 1200, 128, 20)
                        : l.video          ? WriteVideoOnlyProfile(640, 480, 1200, 20)
                                           : WriteAudioOnlyProfile(64);
    ASSERT_EQ(written, 1);
    const std::string target = folder_.File("Tavlo.wmv");
    ASSERT_GE(AddAsfWriter(target.c_str(), g_graphSet.m_pGB), 0);
    EXPECT_TRUE(messages_.shown.empty());
    IBaseFilter* writer = g_graphSet.RoleFilter(kRoleAsfWriter);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(InputPinNames(writer), l.pins);
    EXPECT_FALSE(FileExists(ProfileFilePath()));  // deleted once configured

    ComPtr<IConfigAsfWriter> config;
    ASSERT_EQ(writer->QueryInterface(IID_IConfigAsfWriter, config.outVoid()), S_OK);
    ComPtr<IWMProfile> current;
    ASSERT_EQ(config->GetCurrentProfile(current.out()), S_OK);
    EXPECT_EQ(current.get(), g_wmProfile);
    BOOL index = FALSE;
    EXPECT_EQ(config->GetIndexMode(&index), S_OK);
    EXPECT_TRUE(index);
    g_graphSet.RemoveAndReleaseFilters();
  }
}

TEST_F(AsfWriterTest, MalformedProfileFileFailsTheSetUpAndIsKept) {
  // A profile cut off in the middle, stored as the recorder stores it (UTF-16, 20,000 bytes).
  const std::string text = WmAudioVideoProfileText(640, 480, 1200, *FindWmAudioRow(128), 20);
  std::string bytes(kProfileFileBytes, '\0');
  for (size_t i = 0; i < text.size() / 2; ++i) bytes[2 * i] = text[i];
  ASSERT_TRUE(WriteTextFile(ProfileFilePath(), bytes));
  TraceLines trace;

  EXPECT_LT(AddAsfWriter(folder_.File("Tavlo.wmv").c_str(), g_graphSet.m_pGB), 0);
  EXPECT_EQ(messages_.Texts(), std::vector<std::string>{"FAILED 1"});
  EXPECT_TRUE(trace.Has("\r\nFAILED proFileManager"));
  EXPECT_EQ(g_wmProfile, nullptr);
  EXPECT_TRUE(FileExists(ProfileFilePath()));
  // The writer was created but not configured: it has no pins to connect.
  if (IBaseFilter* writer = g_graphSet.RoleFilter(kRoleAsfWriter)) {
    EXPECT_TRUE(InputPinNames(writer).empty());
  }
}

TEST_F(AsfWriterTest, WriterRefusesFormatsItCannotWrite) {
  ASSERT_EQ(WriteAudioVideoProfile(320, 240, 1200, 128, 15), 1);
  ASSERT_GE(AddAsfWriter(folder_.File("Tavlo.wmv").c_str(), g_graphSet.m_pGB), 0);
  IBaseFilter* writer = g_graphSet.RoleFilter(kRoleAsfWriter);
  ComPtr<IPin> video(GetPin(writer, kPinInput, "Video Input 01"));
  ComPtr<IPin> audio(GetPin(writer, kPinInput, "Audio Input 01"));
  ASSERT_TRUE(video && audio);

  // What the pins offer is what they take: the profile's size and rate as RGB, PCM for audio.
  ComPtr<IEnumMediaTypes> types;
  ASSERT_EQ(video->EnumMediaTypes(types.out()), S_OK);
  AM_MEDIA_TYPE* mt = nullptr;
  ASSERT_EQ(types->Next(1, &mt, nullptr), S_OK);
  EXPECT_EQ(video->QueryAccept(mt), S_OK);
  auto* info = reinterpret_cast<VIDEOINFOHEADER*>(mt->pbFormat);
  EXPECT_EQ(info->bmiHeader.biWidth, 320);
  EXPECT_EQ(info->bmiHeader.biHeight, 240);
  EXPECT_EQ(info->AvgTimePerFrame, 666666);
  EXPECT_NE(audio->QueryAccept(mt), S_OK);  // video on the audio pin
  info->bmiHeader.biCompression = MAKEFOURCC('M', 'J', 'P', 'G');
  EXPECT_NE(video->QueryAccept(mt), S_OK);  // compressed video
  CoTaskMemFree(mt->pbFormat);
  CoTaskMemFree(mt);

  ComPtr<IEnumMediaTypes> audioTypes;
  ASSERT_EQ(audio->EnumMediaTypes(audioTypes.out()), S_OK);
  ASSERT_EQ(audioTypes->Next(1, &mt, nullptr), S_OK);
  EXPECT_EQ(audio->QueryAccept(mt), S_OK);
  auto* wave = reinterpret_cast<WAVEFORMATEX*>(mt->pbFormat);
  EXPECT_EQ(wave->nSamplesPerSec, 44100u);
  EXPECT_EQ(wave->nChannels, 2);
  wave->nBlockAlign = 3;  // inconsistent with 2 x 16 bits
  EXPECT_NE(audio->QueryAccept(mt), S_OK);
  CoTaskMemFree(mt->pbFormat);
  CoTaskMemFree(mt);

  // Without a file name the graph cannot run.
  ComPtr<IFileSinkFilter> sink;
  ASSERT_EQ(writer->QueryInterface(IID_IFileSinkFilter, sink.outVoid()), S_OK);
  EXPECT_EQ(sink->SetFileName(L"", nullptr), E_INVALIDARG);
}

// ------------------------------------------------------------------------ recordings, ffprobe

// A window over the capture region: red top half, blue bottom half, so that the file shows
// whether the picture stands the right way up.
class HalvesWindow {
 public:
  HalvesWindow(int left, int top, int width, int height) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TavloAsfHalves";
    RegisterClassA(&wc);
    window_ = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, wc.lpszClassName, "", WS_POPUP,
                              left, top, width, height, nullptr, nullptr, wc.hInstance, nullptr);
    if (window_) {
      ShowWindow(window_, SW_SHOWNOACTIVATE);
      UpdateWindow(window_);
    }
  }
  ~HalvesWindow() {
    if (window_) DestroyWindow(window_);
  }
  static void Pump(DWORD ms) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
      Sleep(10);
    }
  }

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_PAINT) {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(window, &ps);
      RECT r;
      GetClientRect(window, &r);
      RECT top = r, bottom = r;
      top.bottom = bottom.top = r.bottom / 2;
      HBRUSH red = CreateSolidBrush(RGB(255, 0, 0)), blue = CreateSolidBrush(RGB(0, 0, 255));
      FillRect(dc, &top, red);
      FillRect(dc, &bottom, blue);
      DeleteObject(red);
      DeleteObject(blue);
      EndPaint(window, &ps);
      return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
  }
  HWND window_ = nullptr;
};

// Keeps the capture source's configuration of before the test and puts it back.
class RegionBackup {
 public:
  RegionBackup() : ok_(PrepareConfiguration() && ReadConfiguration()), region_(g_region), rate_(g_sourceFrameRate) {}
  ~RegionBackup() {
    if (!ok_) return;
    g_region = region_;
    g_sourceFrameRate = rate_;
    WriteConfiguration();
  }

 private:
  bool ok_;
  CaptureRegion region_;
  int32_t rate_;
};

struct Recording {
  const char* file;
  bool audio, video;
  int left, top, width, height, fps;
  DWORD ms;
};

class AsfRecordingTest : public AsfWriterTest {
 protected:
  // One line of expect.txt: what check_asf.sh verifies in the file with ffprobe and ffmpeg.
  void ExpectFile(const std::string& target, const std::string& line) {
    std::string manifest;
    ReadTextFile(out_ + "\\expect.txt", manifest);
    ASSERT_TRUE(WriteTextFile(out_ + "\\expect.txt", manifest + line + "\n"));
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExA(target.c_str(), GetFileExInfoStandard, &data));
    EXPECT_GT(data.nFileSizeLow | data.nFileSizeHigh, 0u);
  }

  void Record(const Recording& r) {
    const std::string target = out_ + "\\" + r.file;
    RegionBackup backup;
    if (r.video) {
      g_region = {r.left, r.top, r.left + r.width, r.top + r.height};
      g_sourceFrameRate = r.fps;
      ASSERT_EQ(WriteConfiguration(), 1);
    }
    const int written = r.audio && r.video ? WriteAudioVideoProfile(r.width, r.height, 1200, 128, r.fps)
                        : r.video          ? WriteVideoOnlyProfile(r.width, r.height, 1200, r.fps)
                                           : WriteAudioOnlyProfile(128);
    ASSERT_EQ(written, 1);
    ASSERT_GE(AddAsfWriter(target.c_str(), g_graphSet.m_pGB), 0);
    IBaseFilter* writer = g_graphSet.RoleFilter(kRoleAsfWriter);

    // Audio as the recorder connects it: capture -> ACM Wrapper -> "Audio Input 01".
    if (r.audio) {
      auto* tone = new ToneSource();
      Keep(tone);
      ASSERT_EQ(g_graphSet.m_pGB->AddFilter(tone, L"Tone"), S_OK);
      IBaseFilter* wrapper = Keep(FindAndAddFilter(CLSID_LegacyAmFilterCategory, "ACM Wrapper"));
      ASSERT_NE(wrapper, nullptr);
      ComPtr<IPin> toneOut(GetPin(tone, kPinOutput, "Capture"));
      ComPtr<IPin> wrapperIn(GetPin(wrapper, kPinInput, "Input"));
      ComPtr<IPin> wrapperOut(GetPin(wrapper, kPinOutput, "Output"));
      ComPtr<IPin> writerIn(GetPin(writer, kPinInput, "Audio Input 01"));
      ASSERT_TRUE(toneOut && wrapperIn && wrapperOut && writerIn);
      ASSERT_EQ(g_graphSet.m_pGB->ConnectDirect(toneOut.get(), wrapperIn.get(), nullptr), S_OK);
      ASSERT_EQ(g_graphSet.m_pGB->ConnectDirect(wrapperOut.get(), writerIn.get(), nullptr), S_OK);
    }
    // Video as the recorder connects it: RenderStream from the source to the writer.
    if (r.video) {
      IBaseFilter* source = Keep(FindAndAddFilter(CLSID_VideoInputDeviceCategory, "URevazaDarture"));
      ASSERT_NE(source, nullptr);
      ASSERT_EQ(g_graphSet.m_pCapture->RenderStream(nullptr, nullptr, source, nullptr, writer),
                S_OK);
      ComPtr<IPin> writerIn(GetPin(writer, kPinInput, "Video Input 01"));
      ComPtr<IPin> peer;
      ASSERT_EQ(writerIn->ConnectedTo(peer.out()), S_OK);
      PIN_INFO info;
      ASSERT_EQ(peer->QueryPinInfo(&info), S_OK);
      EXPECT_EQ(info.pFilter, source);  // no filter in between
      EXPECT_STREQ(info.achName, L"Capture");
      if (info.pFilter) info.pFilter->Release();
    }

    HalvesWindow window(r.left, r.top, r.width, r.height);
    HalvesWindow::Pump(300);  // painted before the first frame
    // S_FALSE or VFW_S_CANT_CUE with a live source.
    ASSERT_TRUE(SUCCEEDED(g_graphSet.m_pMC->Run()));
    HalvesWindow::Pump(r.ms);
    ASSERT_TRUE(SUCCEEDED(g_graphSet.m_pMC->Stop()));
    EXPECT_TRUE(messages_.shown.empty());

    char line[256];
    // The profile's 128 kbit/s audio comes out as Layer II at exactly that rate.
    snprintf(line, sizeof line,
             "file=%s audio=%d video=%d width=%d height=%d rate=%d seconds=%.1f picture=halves%s", r.file,
             r.audio ? 1 : 0, r.video ? 1 : 0, r.width, r.height, r.fps, r.ms / 1000.0,
             r.audio ? " abitrate=128000" : "");
    ExpectFile(target, line);
  }
};

TEST_F(AsfRecordingTest, ScreenAndToneThroughTheAcmWrapper) {
  Record({"av.wmv", true, true, 64, 96, 320, 240, 15, 3000});
}

TEST_F(AsfRecordingTest, ScreenOnly) { Record({"video.wmv", false, true, 200, 40, 160, 120, 20, 2000}); }

TEST_F(AsfRecordingTest, ToneOnly) { Record({"audio.wmv", true, false, 0, 0, 0, 0, 0, 1500}); }

// Frames a source drops are filled with the frame before, so that the file keeps its rate; the
// writer completes the run once its input has ended.
TEST_F(AsfRecordingTest, FramesTheSourceLeftOutAreRepeated) {
  const std::vector<int> slots = {0, 1, 2, 3, 6, 7, 9, 12, 13, 14, 15, 16, 17, 18, 19};
  ASSERT_EQ(WriteVideoOnlyProfile(GappyVideoSource::kWidth, GappyVideoSource::kHeight, 1200,
                                  GappyVideoSource::kRate),
            1);
  const std::string target = out_ + "\\gaps.wmv";
  ASSERT_GE(AddAsfWriter(target.c_str(), g_graphSet.m_pGB), 0);
  auto* source = new GappyVideoSource(slots);
  Keep(source);
  ASSERT_EQ(g_graphSet.m_pGB->AddFilter(source, L"Gappy"), S_OK);
  ComPtr<IPin> out(GetPin(source, kPinOutput, "Capture"));
  ComPtr<IPin> in(GetPin(g_graphSet.RoleFilter(kRoleAsfWriter), kPinInput, "Video Input 01"));
  ASSERT_EQ(g_graphSet.m_pGB->ConnectDirect(out.get(), in.get(), nullptr), S_OK);
  ASSERT_TRUE(SUCCEEDED(g_graphSet.m_pMC->Run()));
  long code = 0;
  EXPECT_EQ(g_graphSet.m_pME->WaitForCompletion(10000, &code), S_OK);
  EXPECT_EQ(code, EC_COMPLETE);
  ASSERT_TRUE(SUCCEEDED(g_graphSet.m_pMC->Stop()));
  ExpectFile(target, "file=gaps.wmv audio=0 video=1 width=64 height=48 rate=10 seconds=2.0 frames=20");
}

}  // namespace
