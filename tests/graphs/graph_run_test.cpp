// Each format's recording graph as the recording control uses it: the capture region snapped and
// written with the frame rate, the graph built and connected into the graph set, run for a few
// seconds, stopped and reset. The file each run leaves is listed in expect.txt with what it must
// show; check_graphs.sh reads it with ffprobe. Fresh noise covers the region, a scene every
// encoder must spend its whole bit rate on: the files must hold about the configured rates.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "recorder/engine/audio_test_graph.h"
#include "recorder/engine/capture_source_config.h"
#include "recorder/engine/graph_builder_avi.h"
#include "recorder/engine/graph_builders_mpeg.h"
#include "recorder/engine/graph_builders_wm.h"
#include "recorder/engine/recording_state.h"
#include "recorder/engine/wm_profile_file.h"
#include "recorder/region/region_state.h"
#include "recorder/settings/settings_file.h"
#include "recorder/settings/settings_text.h"
#include "recorder/settings/settings_window_fields.h"
#include "tests/shell/dshow_test_support.h"
#include "tests/recording/noise_window.h"
#include "tests/shell/graph_test_support.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_folder.h"
#include "ui/program_folder.h"
#include "ui/pump_wait.h"

namespace {

constexpr char kWaveCapture[] = "Tavlo Wave Capture";
constexpr DWORD kRecordMs = 2500;
constexpr int kFrameRate = 15;
// A region whose size is no multiple of 8: the recording has it snapped to 328 x 240.
constexpr CaptureRegion kRegion = {96, 80, 96 + 331, 80 + 245};
constexpr int kWidth = 328, kHeight = 240;
constexpr int kVideoKbps = 3000, kAudioKbps = 128;

const wchar_t kCaptureKey[] = L"SOFTWARE\\Unreal\\Live\\URevazaDarture";

// Whether the filter's first output pin is connected.
bool OutputConnected(IBaseFilter* filter) {
  ComPtr<IEnumPins> pins;
  if (!filter || FAILED(filter->EnumPins(pins.out()))) return false;
  for (;;) {
    ComPtr<IPin> pin;
    if (pins->Next(1, pin.out(), nullptr) != S_OK) return false;
    PIN_DIRECTION d;
    if (FAILED(pin->QueryDirection(&d)) || d != PINDIR_OUTPUT) continue;
    ComPtr<IPin> peer;
    return SUCCEEDED(pin->ConnectedTo(peer.out())) && peer;
  }
}

class GraphRun : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_folder_ = ProgramFolder();
    SetProgramFolder(program_.path().c_str());
    const char* out = std::getenv("TAVLO_GRAPHS_OUT");
    out_ = out && *out ? out : files_.path();
    g_settingsWindow = nullptr;
    g_settings = SettingsRecord();
    CopyToField(g_settings.recordingFolder, sizeof g_settings.recordingFolder, out_);
    CopyToField(g_settings.audioSource, sizeof g_settings.audioSource, kWaveCapture);
    CopyToField(g_settings.audioOutput, sizeof g_settings.audioOutput, "Capture");
    g_settings.videoBitrate = kVideoKbps;
    g_settings.audioBitrate = kAudioKbps;
    g_settings.frameRate = kFrameRate;
    ASSERT_GE(CreateGraphSet(), 0);
  }
  void TearDown() override {
    ResetGraph();
    ReleaseGraphInterfaces();
    SetProgramFolder(saved_folder_.c_str());
  }

  // Skips the test with the reason when a stand-in it needs is not registered in the prefix.
  bool Missing(const std::vector<NeededFilter>& needed) {
    reason_ = MissingStandIn(needed);
    return !reason_.empty();
  }

  // What build-and-run does before building: the region read back, snapped and written with
  // the frame rate; the current file named.
  void PrepareRecording(const char* name) {
    ASSERT_EQ(PrepareConfiguration(), 1);
    g_region = kRegion;
    g_sourceFrameRate = 30;
    ASSERT_EQ(WriteConfiguration(), 1);
    ASSERT_EQ(ReadConfiguration(), 1);
    SnapRegion(g_region);
    g_sourceFrameRate = g_settings.frameRate;
    ASSERT_EQ(WriteConfiguration(), 1);
    ASSERT_EQ(g_region.xRight - g_region.xLeft, kWidth);
    ASSERT_EQ(g_region.yBottom - g_region.yTop, kHeight);
    SetCurrentFile((out_ + "\\" + name).c_str());
    DeleteFileA(g_currentFile.ansi);
    noise_ = std::make_unique<NoiseWindow>(kRegion.xLeft, kRegion.yTop, kWidth, kHeight);
    ASSERT_TRUE(noise_->Ok());
  }

  // Runs the built graph, stops it and resets the graph set; the seconds it ran.
  double RunAndReset() {
    LARGE_INTEGER frequency, start, stop;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    HRESULT hr = m_pMC->Run();
    EXPECT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
    PumpWait(kRecordMs);
    hr = m_pMC->Stop();
    QueryPerformanceCounter(&stop);
    EXPECT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
    ResetGraph();
    EXPECT_GE(CreateGraphSet(), 0);
    return double(stop.QuadPart - start.QuadPart) / double(frequency.QuadPart);
  }

  void ResetGraph() {
    RemoveAndReleaseFilters();
    ReleaseGraphInterfaces();
  }

  // The file exists and is listed with what ffprobe must find in it: codecs when given, the
  // rate the stream is coded at (repeat times the capture's, the pictures' rate) and, with kbps,
  // the file's bit rate over the video's length.
  void ExpectFile(bool video, bool audio, double seconds, const char* codecs = nullptr, int repeat = 1,
                  int kbps = 0) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(GetFileAttributesExA(g_currentFile.ansi, GetFileExInfoStandard, &data))
        << g_currentFile.ansi;
    EXPECT_GT(data.nFileSizeLow, 1024u);
    const double expected = seconds * kFrameRate * repeat;
    char line[512];
    snprintf(line, sizeof line, "file=%s video=%d audio=%d width=%d height=%d rate=%d pictures=%d min=%d max=%d kbps=%d%s%s",
             g_currentFile.name, video, audio, kWidth, kHeight, kFrameRate * repeat, kFrameRate,
             int(expected * 0.7) - 2, int(expected) + 3 * repeat, kbps, codecs ? " " : "", codecs ? codecs : "");
    std::string manifest;
    ReadTextFile(out_ + "\\expect.txt", manifest);
    ASSERT_TRUE(WriteTextFile(out_ + "\\expect.txt", manifest + line + "\n"));
  }

  ComApartment com_;
  TempFolder program_, files_;
  std::string saved_folder_, out_, reason_;
  HiddenRegistryKey capture_key_{HKEY_LOCAL_MACHINE, kCaptureKey, /*keep=*/true};
  MessageRecorder messages_;
  std::unique_ptr<NoiseWindow> noise_;
};

TEST_F(GraphRun, Mpeg4AviWritesTheRegionAtItsRate) {
  if (Missing({{&CLSID_VideoInputDeviceCategory, "URevazaDarture"},
               {&CLSID_LegacyAmFilterCategory, "Color Space Converter"},
               {&CLSID_VideoCompressorCategory, "Microsoft MPEG-4 Video Codec V3"},
               {&CLSID_AudioInputDeviceCategory, kWaveCapture}}))
    GTEST_SKIP() << reason_;
  g_settings.protocol = kProtocolWindowsMediaMpeg4;
  ASSERT_NO_FATAL_FAILURE(PrepareRecording("graph.avi"));
  ASSERT_EQ(BuildMpeg4AviGraph(), 1) << testing::PrintToString(messages_.Texts());
  EXPECT_TRUE(messages_.shown.empty()) << testing::PrintToString(messages_.Texts());
  EXPECT_TRUE(OutputConnected(RoleFilter(kRoleAudioCapture))) << "the audio capture is not connected to the multiplexer";
  const double seconds = RunAndReset();
  // The codec writes MPEG-4 Part 2 at the video bit rate; the multiplexer codes the audio to
  // Layer II at the audio bit rate.
  ExpectFile(true, true, seconds, "vcodec=mpeg4 acodec=mp2 abitrate=128000", 1, kVideoKbps + kAudioKbps);
}

struct WmCase {
  const char* file;
  bool audioOnly, videoOnly;
};

class WindowsMediaRun : public GraphRun, public ::testing::WithParamInterface<WmCase> {};

TEST_P(WindowsMediaRun, WritesTheStreamsOfItsProfile) {
  const WmCase& c = GetParam();
  if (Missing({{&CLSID_VideoInputDeviceCategory, "URevazaDarture"},
               {&CLSID_AudioInputDeviceCategory, kWaveCapture}}))
    GTEST_SKIP() << reason_;
  ComPtr<IBaseFilter> writer;
  if (FAILED(CoCreateInstance(CLSID_WMAsfWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                              writer.outVoid())))
    GTEST_SKIP() << "the ASF writer stand-in is not installed in the prefix";
  writer.reset();
  g_settings.protocol = kProtocolWindowsMedia9;
  g_settings.audioOnly = c.audioOnly;
  g_settings.videoOnly = c.videoOnly;
  ASSERT_NO_FATAL_FAILURE(PrepareRecording(c.file));
  if (c.audioOnly)
    ASSERT_EQ(WriteAudioOnlyProfile(g_settings.audioBitrate), 1);
  else if (c.videoOnly)
    ASSERT_EQ(WriteVideoOnlyProfile(kWidth, kHeight, g_settings.videoBitrate, kFrameRate), 1);
  else
    ASSERT_EQ(WriteAudioVideoProfile(kWidth, kHeight, g_settings.videoBitrate,
                                     g_settings.audioBitrate, kFrameRate),
              1);
  ASSERT_EQ(BuildWindowsMediaGraph(), 1) << testing::PrintToString(messages_.Texts());
  ASSERT_EQ(ConnectWindowsMediaGraph(), 1) << testing::PrintToString(messages_.Texts());
  EXPECT_TRUE(messages_.shown.empty()) << testing::PrintToString(messages_.Texts());
  const double seconds = RunAndReset();
  // The ASF writer stand-in compresses as the real one: MPEG-4 Part 2 video, Layer II audio at
  // the profile's rate.
  ExpectFile(!c.audioOnly, !c.videoOnly, seconds,
             c.audioOnly   ? "acodec=mp2 abitrate=128000"
             : c.videoOnly ? "vcodec=mpeg4"
                           : "vcodec=mpeg4 acodec=mp2 abitrate=128000",
             1, c.audioOnly ? 0 : c.videoOnly ? kVideoKbps : kVideoKbps + kAudioKbps);
}

INSTANTIATE_TEST_SUITE_P(Streams, WindowsMediaRun,
                         ::testing::Values(WmCase{"graph.wmv", false, false},
                                           WmCase{"graph_audio.wmv", true, false},
                                           WmCase{"graph_video.wmv", false, true}));

// MPEG-2 and MPEG-1 build the same graph; the recorder tells our encoder which standard to
// write: MPEG-1 video (15 fps coded as 30, each picture repeated) in a system stream.
class MpegRun : public GraphRun, public ::testing::WithParamInterface<int> {};

TEST_P(MpegRun, WritesVideoAndAudio) {
  std::vector<NeededFilter> needed = MpegStandIns();
  needed.push_back({&CLSID_VideoInputDeviceCategory, "URevazaDarture"});
  needed.push_back({&CLSID_AudioInputDeviceCategory, kWaveCapture});
  if (Missing(needed)) GTEST_SKIP() << reason_;
  g_settings.protocol = GetParam();
  ASSERT_NO_FATAL_FAILURE(
      PrepareRecording(GetParam() == kProtocolMpeg2 ? "graph_mpeg2.mpg" : "graph_mpeg1.mpg"));
  ASSERT_EQ(BuildMpegGraph(), 1) << testing::PrintToString(messages_.Texts());
  ASSERT_EQ(ConnectMpegGraph(), 1) << testing::PrintToString(messages_.Texts());
  EXPECT_TRUE(messages_.shown.empty()) << testing::PrintToString(messages_.Texts());
  const double seconds = RunAndReset();
  const bool mpeg1 = GetParam() == kProtocolMpeg1;
  // MPEG-1 codes 15 fps as 30, each picture followed by a repeat.
  ExpectFile(true, true, seconds,
             mpeg1 ? "vcodec=mpeg1video acodec=mp2 abitrate=128000" : "vcodec=mpeg2video acodec=mp2 abitrate=128000",
             mpeg1 ? 2 : 1, kVideoKbps + kAudioKbps);
}

INSTANTIATE_TEST_SUITE_P(Protocols, MpegRun, ::testing::Values(kProtocolMpeg2, kProtocolMpeg1));

}  // namespace
