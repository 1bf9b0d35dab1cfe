// The recording graphs as the recording control builds them, run under Wine with the stand-ins:
// the settings, the capture region snapped and written with the frame rate, the current file in
// the folder named by TAVLO_GRAPHS_OUT (else a fresh one), fresh noise over the region, and the
// list of files (expect.txt) that the check script reads with ffprobe.
#pragma once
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

namespace graph_tests {

constexpr char kWaveCapture[] = "Tavlo Wave Capture";
constexpr DWORD kRecordMs = 2500;
constexpr int kFrameRate = 15;
// A region whose size is no multiple of 8: the recording has it snapped to 328 x 240.
constexpr CaptureRegion kRegion = {96, 80, 96 + 331, 80 + 245};
constexpr int kWidth = 328, kHeight = 240;
constexpr int kVideoKbps = 3000, kAudioKbps = 128;

inline const wchar_t kCaptureKey[] = L"SOFTWARE\\Unreal\\Live\\URevazaDarture";

// Whether the filter's first output pin is connected.
inline bool OutputConnected(IBaseFilter* filter) {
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
    ASSERT_GE(g_graphSet.Create(), 0);
  }
  void TearDown() override {
    ResetGraph();
    g_graphSet.ReleaseInterfaces();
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
    HRESULT hr = g_graphSet.m_pMC->Run();
    EXPECT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
    PumpWait(kRecordMs);
    hr = g_graphSet.m_pMC->Stop();
    QueryPerformanceCounter(&stop);
    EXPECT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
    ResetGraph();
    EXPECT_GE(g_graphSet.Create(), 0);
    return double(stop.QuadPart - start.QuadPart) / double(frequency.QuadPart);
  }

  void ResetGraph() {
    g_graphSet.RemoveAndReleaseFilters();
    g_graphSet.ReleaseInterfaces();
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

}  // namespace graph_tests
