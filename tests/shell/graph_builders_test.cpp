// The recording graph builders against Wine's DirectShow and the stand-ins of the prefix: what
// each missing filter reports, names compared exactly, the audio test graph's pin and settings,
// failed connections, and the values the recorder gives the multiplexer, the codec and the audio
// capture's buffers, read back from what the components report.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "platform/dshow_asf.h"
#include "platform/module_config.h"
#include "platform/wmvcore.h"
#include "recorder/engine/audio_test_graph.h"
#include "recorder/engine/filter_toolkit.h"
#include "recorder/engine/capture_source_config.h"
#include "recorder/engine/framework_message.h"
#include "recorder/engine/graph_builder_avi.h"
#include "recorder/engine/graph_builders_mpeg.h"
#include "recorder/engine/graph_builders_wm.h"
#include "recorder/engine/recording_state.h"
#include "recorder/engine/wm_profile_file.h"
#include "recorder/engine/wm_profile_text.h"
#include "recorder/region/region_state.h"
#include "recorder/settings/settings_file.h"
#include "recorder/settings/settings_text.h"
#include "recorder/settings/settings_window_fields.h"
#include "tests/shell/dshow_test_support.h"
#include "tests/shell/graph_test_support.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_folder.h"
#include "ui/program_folder.h"

namespace {

// Friendly name of the audio capture device that the settings select; the device also appears in
// the graph under this name.
constexpr char kWaveCapture[] = "Tavlo Wave Capture";
// Friendly name of the screen source in the video input category.
constexpr char kScreenSource[] = "URevazaDarture";
// Registry key wrapped by capture_key_ for each test.
const wchar_t kCaptureKey[] = L"SOFTWARE\\Unreal\\Live\\URevazaDarture";

using Texts = std::vector<std::string>;

// The stand-ins' Windows Media runtime (profile loading) and ASF writer are in the prefix.
bool WindowsMediaInstalled() {
  // Windows Media counts as installed only when every step works. wmvcore.dll must load and export
  // WMCreateProfileManager, and the manager must be created. It must load an audio-only profile
  // built for 128 kbps, and the ASF writer class must be creatable. Any failure returns false.
  HMODULE module = LoadLibraryA("wmvcore.dll");
  auto create = module ? reinterpret_cast<WmCreateProfileManagerFn>(
                             GetProcAddress(module, "WMCreateProfileManager"))
                       : nullptr;
  ComPtr<IWMProfileManager> manager;
  if (!create || FAILED(create(manager.out())) || !manager) return false;
  const std::string text = WmAudioOnlyProfileText(*FindWmAudioRow(128));
  // Widened byte by byte, which leaves the text unchanged only while it is ASCII.
  const std::wstring wide(text.begin(), text.end());
  ComPtr<IWMProfile> profile;
  if (FAILED(manager->LoadProfileByData(wide.c_str(), profile.out())) || !profile) return false;
  ComPtr<IBaseFilter> writer;
  return SUCCEEDED(CoCreateInstance(CLSID_WMAsfWriter, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IBaseFilter, writer.outVoid()));
}

std::string PinName(IPin* pin) {
  PIN_INFO info;
  if (!pin || FAILED(pin->QueryPinInfo(&info))) return "<none>";
  // QueryPinInfo adds a reference to the owning filter, which is released at once.
  if (info.pFilter) info.pFilter->Release();
  return AnsiName(info.achName);
}

// "<filter's pin> -> <peer pin>" for the named output pin, "<none>" when it is not connected.
std::string PeerOf(IBaseFilter* filter, const char* outPin) {
  // GetPin also traces its search, so each PeerOf call adds lines to the trace.
  ComPtr<IPin> pin(GetPin(filter, kPinOutput, outPin));
  ComPtr<IPin> peer;
  if (!pin || FAILED(pin->ConnectedTo(peer.out())) || !peer) return "<none>";
  return PinName(peer.get());
}

// The class of the filter behind the first connected output pin; GUID_NULL when none.
CLSID ConnectedOutputPeerClass(IBaseFilter* filter) {
  ComPtr<IEnumPins> pins;
  if (!filter || FAILED(filter->EnumPins(pins.out()))) return GUID_NULL;
  // Walks the pins in enumeration order, skipping input pins and unconnected output pins; the
  // first connected output decides the result. Running out of pins gives GUID_NULL.
  for (;;) {
    ComPtr<IPin> pin;
    if (pins->Next(1, pin.out(), nullptr) != S_OK) return GUID_NULL;
    PIN_DIRECTION d;
    ComPtr<IPin> peer;
    if (FAILED(pin->QueryDirection(&d)) || d != PINDIR_OUTPUT ||
        FAILED(pin->ConnectedTo(peer.out())) || !peer)
      continue;
    PIN_INFO info;
    // The peer's owner is released after its class is read, balancing the reference that
    // QueryPinInfo added.
    if (FAILED(peer->QueryPinInfo(&info))) return GUID_NULL;
    const CLSID clsid = ClassOf(info.pFilter);
    if (info.pFilter) info.pFilter->Release();
    return clsid;
  }
}

// True only for a filter whose name in the graph equals the given name exactly.
bool GraphHolds(const std::wstring& name) {
  const auto names = GraphFilterNames(g_graphSet.m_pGB);
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Each test gets a temporary program folder and a default settings record: the audio device with
// its Capture pin, 2000 and 128 kbps, and 15 frames per second. It also gets a 64 by 48 screen
// source configuration, a current file and a fresh graph. Framework messages go to a hook instead
// of being shown.
class GraphBuilders : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program folder is global state, so it is saved here and restored in TearDown.
    saved_folder_ = ProgramFolder();
    SetProgramFolder(program_.path().c_str());
    g_settingsWindow = nullptr;
    g_settings = SettingsRecord();
    CopyToField(g_settings.audioSource, sizeof g_settings.audioSource, kWaveCapture);
    CopyToField(g_settings.audioOutput, sizeof g_settings.audioOutput, "Capture");
    g_settings.videoBitrate = 2000;
    g_settings.audioBitrate = 128;
    g_settings.frameRate = 15;
    // Framework messages are collected in framework_, so a test can expect them or their absence.
    SetFrameworkMessageHook([this](const std::string& text) { framework_.push_back(text); });
    // A small region for the screen source, which reads it while its pin is connected.
    ASSERT_EQ(PrepareConfiguration(), 1);
    g_region = {0, 0, 64, 48};
    // The source rate is copied from the settings before the configuration is written.
    g_sourceFrameRate = g_settings.frameRate;
    ASSERT_EQ(WriteConfiguration(), 1);
    // The .avi name is the default; the Windows Media and MPEG fixtures switch to their own
    // extensions.
    SetCurrentFile(files_.File("graph.avi").c_str());
    ASSERT_GE(g_graphSet.Create(), 0);
    // Cleared last, so a test's trace holds only its own calls.
    trace_.Clear();
  }
  void TearDown() override {
    // The graph is released first, while the test's hook and program folder are still in place.
    ResetGraph();
    SetFrameworkMessageHook(nullptr);
    SetProgramFolder(saved_folder_.c_str());
  }
  void ResetGraph() {
    g_graphSet.RemoveAndReleaseFilters();
    g_graphSet.ReleaseInterfaces();
  }
  // Starts over within one test. It releases and recreates the graph and drops the messages,
  // framework texts and trace lines so far, so each loop case is judged alone.
  void FreshGraph() {
    ResetGraph();
    ASSERT_GE(g_graphSet.Create(), 0);
    messages_.shown.clear();
    framework_.clear();
    trace_.Clear();
  }
  // Skips the test when a stand-in it needs is not installed in the prefix.
  bool Missing(const std::vector<NeededFilter>& needed) {
    // MissingStandIn returns a reason text, empty when every needed filter is installed; the
    // reason is kept for GTEST_SKIP.
    reason_ = MissingStandIn(needed);
    return !reason_.empty();
  }
  // The variable names of the pins traced, in order.
  Texts TracedPinVariables() const {
    // Only these names are recognised. The result follows the order of the trace, not of this
    // list, and a name traced twice appears twice.
    static const char* const known[] = {"pOutAudio", "pInpWrapper", "pOutWrapper",
                                        "pInpAudioEncoder", "pOutScreen", "pInpEncoder",
                                        "pOutEncoder", "pInpMux1", "pOutMux", "pInpTime",
                                        "pOutTime", "pInpSink", "pOutAudioEncoder", "pInpMux2",
                                        "pInWav"};
    Texts seen;
    for (const auto& line : trace_.lines)
      for (const char* name : known)
        if (line.rfind(std::string("\r\n") + name + "=0x", 0) == 0) seen.push_back(name);
    return seen;
  }
  bool TracedStartingWith(const std::string& prefix) const {
    return std::any_of(trace_.lines.begin(), trace_.lines.end(),
                       [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  }
  // Whether the settings file exists in the temporary program folder tells whether the settings
  // were saved.
  bool SettingsFileExists() const {
    return GetFileAttributesA(SettingsPath().c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  ComApartment com_;
  TempFolder program_, files_;
  std::string saved_folder_, reason_;
  // Built before SetUp and destroyed after TearDown, so it spans the whole test.
  HiddenRegistryKey capture_key_{HKEY_LOCAL_MACHINE, kCaptureKey, /*keep=*/true};
  MessageRecorder messages_;
  Texts framework_;
  TraceLines trace_;
};

// ---------------------------------------------------------------------------------------------
// Missing filters: each registration taken away in turn.

enum class Graph { kMpeg, kWindowsMedia, kMpeg4Avi, kAudioTest };

// One registration to hide while a graph is built, with what the build should report without it.
struct MissingCase {
  Graph graph;
  const GUID* category;  // a device category entry, or null for a class registration
  const char* name;      // the friendly name in that category
  const CLSID* clsid;    // the class taken away when category is null
  const char* message;   // null: nothing is reported and the build succeeds
};

// The expected text names the filter's role rather than always its registered name, and the audio
// test graph's texts add the word audio. The color converter is optional to the MPEG-4 AVI graph,
// whose build succeeds without it.
const MissingCase kMissing[] = {
    {Graph::kMpeg, &CLSID_VideoInputDeviceCategory, kScreenSource, nullptr,
     "Cannot install Screen Capture filter"},
    {Graph::kMpeg, &CLSID_LegacyAmFilterCategory, "MainConcept MPEG-2 Video Encoder", nullptr,
     "Cannot install MPEG Encoder filter"},
    {Graph::kMpeg, &CLSID_LegacyAmFilterCategory, "MainConcept MPEG Multiplexer-Plus", nullptr,
     "Cannot install Mux filter"},
    {Graph::kMpeg, &CLSID_LegacyAmFilterCategory, "MainConcept Sink Filter", nullptr,
     "Cannot install File Writer filter"},
    {Graph::kMpeg, &CLSID_LegacyAmFilterCategory, "MainConcept TimeMarker", nullptr,
     "Cannot install MPEG TimeMarker filter"},
    {Graph::kMpeg, &CLSID_LegacyAmFilterCategory, "MainConcept Layer II Audio Encoder", nullptr,
     "Cannot install MPEG Audio Encoder filter"},
    {Graph::kMpeg, &CLSID_AudioInputDeviceCategory, kWaveCapture, nullptr,
     "Cannot install Tavlo Wave Capture filter"},
    {Graph::kMpeg4Avi, nullptr, "AVI Mux", &CLSID_AviDest, "Cannot install Mux filter"},
    {Graph::kMpeg4Avi, nullptr, "File writer", &CLSID_FileWriter,
     "Cannot install File Writer filter"},
    {Graph::kMpeg4Avi, &CLSID_VideoInputDeviceCategory, kScreenSource, nullptr,
     "Cannot install Screen Capture filter"},
    {Graph::kMpeg4Avi, &CLSID_LegacyAmFilterCategory, "Color Space Converter", nullptr, nullptr},
    {Graph::kMpeg4Avi, &CLSID_VideoCompressorCategory, "Microsoft MPEG-4 Video Codec V3", nullptr,
     "Cannot install MPEG-4 Encoder filter"},
    {Graph::kMpeg4Avi, &CLSID_AudioInputDeviceCategory, kWaveCapture, nullptr,
     "Cannot install Tavlo Wave Capture filter"},
    {Graph::kWindowsMedia, &CLSID_VideoInputDeviceCategory, kScreenSource, nullptr,
     "Cannot install Screen Capture filter"},
    {Graph::kWindowsMedia, nullptr, "WM ASF Writer", &CLSID_WMAsfWriter,
     "Cannot install ASF Writer"},
    {Graph::kWindowsMedia, &CLSID_AudioInputDeviceCategory, kWaveCapture, nullptr,
     "Cannot install Tavlo Wave Capture filter"},
    {Graph::kWindowsMedia, &CLSID_LegacyAmFilterCategory, "ACM Wrapper", nullptr,
     "Cannot install Wrapper filter"},
    {Graph::kAudioTest, &CLSID_AudioInputDeviceCategory, kWaveCapture, nullptr,
     "Cannot install audio Tavlo Wave Capture filter"},
    {Graph::kAudioTest, &CLSID_LegacyAmFilterCategory, "WAV Dest", nullptr,
     "Cannot install WAV Dest filter"},
};

TEST_F(GraphBuilders, EachMissingFilterIsReportedByItsDisplayName) {
  // Checked once, since every Windows Media row needs the same installed components.
  const bool windowsMedia = WindowsMediaInstalled();
  int checked = 0;
  std::vector<const MissingCase*> hiddenRows;
  for (const MissingCase& c : kMissing) {
    SCOPED_TRACE(c.name);
    // A row that cannot be checked is noted on the output and skipped instead of failing the test.
    if (c.graph == Graph::kWindowsMedia && !windowsMedia) {
      std::printf("note: the Windows Media stand-ins are not installed; \"%s\" not checked\n",
                  c.name);
      continue;
    }
    // A category row hides the device's instance key under its category; a class row hides the
    // class registration itself.
    const std::wstring key =
        c.category ? FilterInstanceKey(*c.category, c.name) : ClassKey(*c.clsid);
    // An empty instance key means the device is not installed here. Class rows have no such check
    // and rely on hidden.ok() below.
    if (c.category && key.empty()) {
      std::printf("note: \"%s\" is not installed in the prefix; not checked\n", c.name);
      continue;
    }
    ASSERT_NO_FATAL_FAILURE(FreshGraph());
    // The Windows Media builder needs a profile on disk, written for the 64 by 48 region and the
    // settings' rates.
    if (c.graph == Graph::kWindowsMedia) {
      ASSERT_EQ(WriteAudioVideoProfile(64, 48, g_settings.videoBitrate, g_settings.audioBitrate,
                                       g_settings.frameRate),
                1);
    }
    int built = -1;
    {
      // Scoped so that the destructor puts the registration back before the results are checked
      // and before the next row, also when an assertion inside returns early.
      HiddenRegistryKey hidden(HKEY_LOCAL_MACHINE, key);
      ASSERT_TRUE(hidden.ok());
      // Recorded before the build, so the final loop checks every key that was hidden.
      hiddenRows.push_back(&c);
      switch (c.graph) {
        case Graph::kMpeg: built = BuildMpegGraph(); break;
        case Graph::kWindowsMedia: built = BuildWindowsMediaGraph(); break;
        case Graph::kMpeg4Avi: built = BuildMpeg4AviGraph(); break;
        case Graph::kAudioTest: built = BuildAudioTestGraph(); break;
      }
    }  // the registration is back
    // A row with a message expects the build to fail with just that message; a row without one
    // expects success and no message.
    EXPECT_EQ(built, c.message ? 0 : 1);
    EXPECT_EQ(messages_.Texts(), c.message ? Texts{c.message} : Texts{});
    // A missing filter is never reported through the framework hook.
    EXPECT_TRUE(framework_.empty()) << testing::PrintToString(framework_);
    ++checked;
  }
  // Skips only when no row at all could be checked.
  if (checked == 0) GTEST_SKIP() << "none of the stand-ins is installed";
  // Every registration taken away is back.
  for (const MissingCase* row : hiddenRows) {
    const MissingCase& c = *row;
    if (c.category) {
      EXPECT_FALSE(FilterInstanceKey(*c.category, c.name).empty()) << c.name << " is not back";
    } else {
      HKEY key = nullptr;
      EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, ClassKey(*c.clsid).c_str(), 0, KEY_READ, &key),
                ERROR_SUCCESS)
          << c.name << " is not back";
      if (key) RegCloseKey(key);
    }
  }
}

// Device names are compared exactly, so a name that differs only in case finds no device, and the
// message repeats the name as it was configured.
TEST_F(GraphBuilders, AudioDeviceNameDifferingInCaseIsNotFound) {
  if (Missing({{&CLSID_AudioInputDeviceCategory, kWaveCapture},
               {&CLSID_VideoInputDeviceCategory, kScreenSource},
               {&CLSID_VideoCompressorCategory, "Microsoft MPEG-4 Video Codec V3"}}))
    GTEST_SKIP() << reason_;
  CopyToField(g_settings.audioSource, sizeof g_settings.audioSource, "tavlo wave capture");
  EXPECT_EQ(BuildMpeg4AviGraph(), 0);
  EXPECT_EQ(messages_.Texts(), Texts{"Cannot install tavlo wave capture filter"});
  ASSERT_NO_FATAL_FAILURE(FreshGraph());
  // The MPEG part runs only when its audio encoder is installed, and uses an .mpg file.
  if (!Missing({{&CLSID_LegacyAmFilterCategory, "MainConcept Layer II Audio Encoder"}})) {
    SetCurrentFile(files_.File("graph.mpg").c_str());
    EXPECT_EQ(BuildMpegGraph(), 0);
    EXPECT_EQ(messages_.Texts(), Texts{"Cannot install tavlo wave capture filter"});
    ASSERT_NO_FATAL_FAILURE(FreshGraph());
  }
  // The audio test graph reports the same name, with the word audio added.
  EXPECT_EQ(BuildAudioTestGraph(), 0);
  EXPECT_EQ(messages_.Texts(), Texts{"Cannot install audio tavlo wave capture filter"});
}

// ---------------------------------------------------------------------------------------------
// The audio test graph.

TEST_F(GraphBuilders, AudioTestStoresTheFirstOutputPinAndSavesOnceConnected) {
  if (Missing({{&CLSID_AudioInputDeviceCategory, kWaveCapture},
               {&CLSID_LegacyAmFilterCategory, "WAV Dest"}}))
    GTEST_SKIP() << reason_;
  // Seeded with a stale pin name, so the test can see it replaced by the first output pin,
  // Capture.
  CopyToField(g_settings.audioOutput, sizeof g_settings.audioOutput, "Old Pin");
  ASSERT_EQ(BuildAudioTestGraph(), 1) << testing::PrintToString(messages_.Texts());
  EXPECT_TRUE(messages_.shown.empty());
  EXPECT_STREQ(g_settings.audioOutput, "Capture");
  // The capture pin is connected to an input pin named In.
  EXPECT_EQ(PeerOf(g_graphSet.RoleFilter(kRoleAudioCapture), "Capture"), "In");
  // The WAV Dest input is traced before the capture output.
  EXPECT_EQ(TracedPinVariables(), (Texts{"pInWav", "pOutAudio"}));
  EXPECT_TRUE(trace_.Has("\r\nFound Graph Filter Name = WAV Dest"));
  EXPECT_TRUE(trace_.Has("\r\nFound Graph Filter Name = Tavlo Wave Capture"));

  // Saved: the file gives the pin back.
  ASSERT_TRUE(SettingsFileExists());
  // Cleared, so the value after loading can only have come from the saved file.
  g_settings.audioOutput[0] = '\0';
  ASSERT_EQ(LoadSettings(), 1);
  EXPECT_STREQ(g_settings.audioOutput, "Capture");
}

// With no output pin, the build fails with the device named in the message, keeps the stale pin
// name and writes no settings file.
TEST_F(GraphBuilders, AudioTestFailsForADeviceWithoutOutputPins) {
  if (Missing({{&CLSID_LegacyAmFilterCategory, "WAV Dest"}})) GTEST_SKIP() << reason_;
  // The file writer has one input pin and no output pin.
  RegisteredFilter device(CLSID_AudioInputDeviceCategory, L"Tavlo Test Pinless Device",
                          CLSID_FileWriter, L"Tavlo graph test pinless device");
  // The registration puts the file writer class under the audio input category, so it is found as
  // an audio device.
  ASSERT_TRUE(device.registered());
  CopyToField(g_settings.audioSource, sizeof g_settings.audioSource, "Tavlo Test Pinless Device");
  CopyToField(g_settings.audioOutput, sizeof g_settings.audioOutput, "Old Pin");
  EXPECT_EQ(BuildAudioTestGraph(), 0);
  EXPECT_EQ(messages_.Texts(),
            Texts{"Cannot find output audio source pins (Tavlo Test Pinless Device)"});
  EXPECT_STREQ(g_settings.audioOutput, "Old Pin");
  EXPECT_FALSE(SettingsFileExists());
}

TEST_F(GraphBuilders, AudioTestKeepsTheSettingsFileWhenTheConnectionFails) {
  if (Missing({{&CLSID_LegacyAmFilterCategory, "WAV Dest"},
               {&CLSID_VideoInputDeviceCategory, kScreenSource}}))
    GTEST_SKIP() << reason_;
  // A video source listed as an audio device: WAV Dest refuses its "Capture" pin.
  ComPtr<IBaseFilter> screen(FindFilter(CLSID_VideoInputDeviceCategory, kScreenSource));
  ASSERT_TRUE(screen);
  RegisteredFilter device(CLSID_AudioInputDeviceCategory, L"Tavlo Test Video Device",
                          ClassOf(screen.get()), L"Tavlo graph test video device");
  screen.reset();
  ASSERT_TRUE(device.registered());
  CopyToField(g_settings.audioSource, sizeof g_settings.audioSource, "Tavlo Test Video Device");
  CopyToField(g_settings.audioOutput, sizeof g_settings.audioOutput, "Old Pin");
  // The build fails at the connection step.
  EXPECT_EQ(BuildAudioTestGraph(), 0);
  EXPECT_EQ(messages_.Texts(), Texts{"Cannot connect test Audio Source to WAV Dest"});
  // Changed in the record before the connection was tried; not saved.
  EXPECT_STREQ(g_settings.audioOutput, "Capture");
  EXPECT_FALSE(SettingsFileExists());
}

// ---------------------------------------------------------------------------------------------
// Windows Media 9.

class WindowsMediaGraph : public GraphBuilders {
 protected:
  // A GTEST_SKIP in SetUp skips the test body; each test below writes its own profile first.
  void SetUp() override {
    GraphBuilders::SetUp();
    if (Missing({{&CLSID_AudioInputDeviceCategory, kWaveCapture},
                 {&CLSID_VideoInputDeviceCategory, kScreenSource}}))
      GTEST_SKIP() << reason_;
    if (!WindowsMediaInstalled()) GTEST_SKIP() << "the Windows Media stand-ins are not installed";
    // The .wmv name replaces the fixture's default .avi.
    SetCurrentFile(files_.File("graph.wmv").c_str());
  }
};

TEST_F(WindowsMediaGraph, AudioAndVideoConnectEveryPinInOrder) {
  // Profile, then build, then connect: the builder reads a profile written for the 64 by 48
  // region.
  ASSERT_EQ(WriteAudioVideoProfile(64, 48, 2000, 128, 15), 1);
  ASSERT_EQ(BuildWindowsMediaGraph(), 1) << testing::PrintToString(messages_.Texts());
  ASSERT_EQ(ConnectWindowsMediaGraph(), 1) << testing::PrintToString(messages_.Texts());
  EXPECT_TRUE(messages_.shown.empty());
  // The audio branch is connected before the video branch.
  EXPECT_EQ(TracedPinVariables(), (Texts{"pOutAudio", "pInpWrapper", "pOutWrapper",
                                         "pInpAudioEncoder", "pOutScreen", "pInpEncoder"}));
  // The capture pin feeds a pin named Input, and the wrapper's output feeds the writer's Audio
  // Input 01.
  EXPECT_EQ(PeerOf(g_graphSet.RoleFilter(kRoleAudioCapture), "Capture"), "Input");
  EXPECT_EQ(PeerOf(g_graphSet.RoleFilter(kRoleAcmWrapper), "Output"), "Audio Input 01");
  // A filter named Mux is in the graph.
  EXPECT_TRUE(GraphHolds(L"Mux"));
  // The video reaches the writer's video input, through whatever the builder put between.
  ComPtr<IPin> video(GetPin(g_graphSet.RoleFilter(kRoleAsfWriter), kPinInput, "Video Input 01"));
  ComPtr<IPin> peer;
  // Only a connection is required here; what sits before the writer's video input is left to the
  // builder.
  EXPECT_TRUE(video && SUCCEEDED(video->ConnectedTo(peer.out())));
}

TEST_F(WindowsMediaGraph, AudioOnlyAddsNoScreenSource) {
  // Audio-only needs an audio-only profile; no screen source is created or added.
  g_settings.audioOnly = 1;
  ASSERT_EQ(WriteAudioOnlyProfile(128), 1);
  ASSERT_EQ(BuildWindowsMediaGraph(), 1) << testing::PrintToString(messages_.Texts());
  ASSERT_EQ(ConnectWindowsMediaGraph(), 1) << testing::PrintToString(messages_.Texts());
  EXPECT_EQ(g_graphSet.RoleFilter(kRoleScreenSource), nullptr);
  EXPECT_FALSE(GraphHolds(L"URevazaDarture"));
  EXPECT_EQ(TracedPinVariables(),
            (Texts{"pOutAudio", "pInpWrapper", "pOutWrapper", "pInpAudioEncoder"}));
}

TEST_F(WindowsMediaGraph, VideoOnlyAddsNoAudioBranch) {
  // Video-only needs a video-only profile; neither the audio device nor the wrapper is created or
  // added.
  g_settings.videoOnly = 1;
  ASSERT_EQ(WriteVideoOnlyProfile(64, 48, 2000, 15), 1);
  ASSERT_EQ(BuildWindowsMediaGraph(), 1) << testing::PrintToString(messages_.Texts());
  ASSERT_EQ(ConnectWindowsMediaGraph(), 1) << testing::PrintToString(messages_.Texts());
  EXPECT_EQ(g_graphSet.RoleFilter(kRoleAudioCapture), nullptr);
  EXPECT_EQ(g_graphSet.RoleFilter(kRoleAcmWrapper), nullptr);
  EXPECT_FALSE(GraphHolds(L"Tavlo Wave Capture"));
  EXPECT_FALSE(GraphHolds(L"ACM Wrapper"));
  EXPECT_EQ(TracedPinVariables(), (Texts{"pOutScreen", "pInpEncoder"}));
}

TEST_F(WindowsMediaGraph, UnknownAudioOutputPinFailsTheFirstConnection) {
  // Pin names are compared exactly, so a lowercase capture misses the device's Capture pin.
  CopyToField(g_settings.audioOutput, sizeof g_settings.audioOutput, "capture");
  ASSERT_EQ(WriteAudioVideoProfile(64, 48, 2000, 128, 15), 1);
  ASSERT_EQ(BuildWindowsMediaGraph(), 1);
  // The build still succeeds; the connection fails at its first step.
  EXPECT_EQ(ConnectWindowsMediaGraph(), 0);
  EXPECT_EQ(messages_.Texts(), Texts{"Cannot connect Audio to Wrapper"});
  EXPECT_EQ(TracedPinVariables(), (Texts{"pOutAudio", "pInpWrapper"}));
  // The audio output variable is traced as null, which is how the missing pin shows.
  EXPECT_TRUE(trace_.Has("\r\npOutAudio=0x0"));
}

// ---------------------------------------------------------------------------------------------
// MPEG-4 AVI: the multiplexer's configuration through a spy around the platform's multiplexer,
// the audio buffers and the codec's state through what the stand-ins report.

class AviGraph : public GraphBuilders {
 protected:
  // Skips unless the audio device, the screen source, the color converter and the MPEG-4 codec are
  // all installed.
  void SetUp() override {
    GraphBuilders::SetUp();
    if (Missing({{&CLSID_AudioInputDeviceCategory, kWaveCapture},
                 {&CLSID_VideoInputDeviceCategory, kScreenSource},
                 {&CLSID_LegacyAmFilterCategory, "Color Space Converter"},
                 {&CLSID_VideoCompressorCategory, "Microsoft MPEG-4 Video Codec V3"}}))
      GTEST_SKIP() << reason_;
  }
};

struct InterleaveCase {
  int fps;
  REFERENCE_TIME interleave;
};
// Expected interleave times, in REFERENCE_TIME units of 100 ns, for 15, 5 and 30 frames per
// second.
const InterleaveCase kInterleaveCases[] = {{15, 10666666}, {5, 2000000}, {30, 30333333}};

// What the multiplexer in its role says it was given; false when it cannot tell.
struct MuxSettings {
  LONG master = 0;
  InterleavingMode mode = INTERLEAVE_NONE;
  REFERENCE_TIME interleave = 0, preroll = 0;
};
// Fills s from the multiplexer's own reports. The && chain stops at the first failure, and each
// getter must return exactly S_OK, so false means the filter cannot tell.
bool ReadMuxSettings(IBaseFilter* mux, MuxSettings& s) {
  ComPtr<IConfigAviMux> config;
  ComPtr<IConfigInterleaving> interleaving;
  return mux && SUCCEEDED(mux->QueryInterface(IID_IConfigAviMux, config.outVoid())) &&
         SUCCEEDED(mux->QueryInterface(IID_IConfigInterleaving, interleaving.outVoid())) &&
         config->GetMasterStream(&s.master) == S_OK && interleaving->get_Mode(&s.mode) == S_OK &&
         interleaving->get_Interleaving(&s.interleave, &s.preroll) == S_OK;
}

TEST_F(AviGraph, MultiplexerReportsFullInterleavingTheFrameRatesTimeAndMasterStream1) {
  // For each frame rate the test expects master stream 1, full interleaving, the table's
  // interleave time and no preroll.
  for (const InterleaveCase& c : kInterleaveCases) {
    SCOPED_TRACE(c.fps);
    ASSERT_NO_FATAL_FAILURE(FreshGraph());
    g_settings.frameRate = c.fps;
    ASSERT_EQ(BuildMpeg4AviGraph(), 1) << testing::PrintToString(messages_.Texts());
    EXPECT_TRUE(messages_.shown.empty()) << testing::PrintToString(messages_.Texts());
    EXPECT_TRUE(framework_.empty()) << testing::PrintToString(framework_);
    MuxSettings s;
    // A skip here ends the whole test, including the rates not yet checked.
    if (!ReadMuxSettings(g_graphSet.RoleFilter(kRoleMultiplexer), s))
      GTEST_SKIP() << "the AVI multiplexer of this prefix does not report its settings";
    EXPECT_EQ(s.master, 1);
    EXPECT_EQ(s.mode, INTERLEAVE_FULL);
    EXPECT_EQ(s.interleave, c.interleave);
    EXPECT_EQ(s.preroll, 0);
  }
}

// The same values as calls made on the platform's own multiplexer (which reports none back).
TEST_F(AviGraph, PlatformMultiplexerIsGivenTheSameValues) {
  for (const InterleaveCase& c : kInterleaveCases) {
    SCOPED_TRACE(c.fps);
    ASSERT_NO_FATAL_FAILURE(FreshGraph());
    g_settings.frameRate = c.fps;
    // The interleave-time function is also checked directly.
    EXPECT_EQ(AviInterleaveTime(c.fps), c.interleave);
    // A fresh spy for each rate, so its counts cover a single build; made() counts the
    // multiplexers created through it.
    AviMuxSpy spy;
    ASSERT_TRUE(spy.ok());
    ASSERT_EQ(BuildMpeg4AviGraph(), 1) << testing::PrintToString(messages_.Texts());
    EXPECT_TRUE(framework_.empty()) << testing::PrintToString(framework_);
    const AviMuxCalls calls = spy.calls();
    EXPECT_EQ(spy.made(), 1);
    EXPECT_EQ(calls.masterStreamCalls, 1);
    EXPECT_EQ(calls.masterStream, 1);
    // The mode may be set more than once, but it must end up as full interleaving.
    EXPECT_GE(calls.modeCalls, 1);
    EXPECT_EQ(calls.mode, INTERLEAVE_FULL);
    EXPECT_EQ(calls.interleavingCalls, 1);
    EXPECT_EQ(calls.interleave, c.interleave);
    // The preroll must be passed, and it must be zero.
    EXPECT_TRUE(calls.prerollGiven);
    EXPECT_EQ(calls.preroll, 0);
    // The spy stands in the multiplexer's role and feeds the file writer.
    EXPECT_EQ(ConnectedOutputPeerClass(g_graphSet.RoleFilter(kRoleMultiplexer)), CLSID_FileWriter);
    ResetGraph();  // the spy's multiplexer goes before the spy
  }
}

TEST_F(AviGraph, AudioBuffersAreSuggestedAndTheCodecStateGoesBack) {
  // Collects the debug-output lines that the installed filters write during the build.
  DebugOutputCapture reports;
  ASSERT_EQ(BuildMpeg4AviGraph(), 1) << testing::PrintToString(messages_.Texts());
  // Exactly one buffers line is expected for the audio capture device, giving only the size; the
  // other fields are -1.
  EXPECT_EQ(reports.Containing("Tavlo Wave Capture: buffers suggested:"),
            Texts{"Tavlo Wave Capture: buffers suggested: count -1, size 37500, align -1, "
                  "prefix -1\n"});
  // The configuration "dialog" was asked for, then the state read was given back.
  const Texts lines = reports.Lines();
  // Index of the first line containing the text, or lines.size() when none does; that is why both
  // indexes are checked to be below the size.
  auto at = [&](const char* text) {
    return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) {
             return l.find(text) != std::string::npos;
           }) - lines.begin();
  };
  const auto dialog = at("Microsoft MPEG-4 Video Codec V3: configuration requested");
  const auto state = at("Microsoft MPEG-4 Video Codec V3: state set:");
  EXPECT_LT(dialog, long(lines.size()));
  EXPECT_LT(state, long(lines.size()));
  // The codec's configuration is requested before its state is set.
  EXPECT_LT(dialog, state);
  // Screen source -> converter -> codec -> multiplexer -> file writer.
  EXPECT_EQ(ConnectedOutputPeerClass(g_graphSet.RoleFilter(kRoleScreenSource)),
            ClassOf(g_graphSet.RoleFilter(kRoleColorConverter)));
  EXPECT_EQ(ConnectedOutputPeerClass(g_graphSet.RoleFilter(kRoleColorConverter)),
            ClassOf(g_graphSet.RoleFilter(kRoleVideoEncoder)));
  // The codec's output goes straight to the AVI multiplexer class.
  EXPECT_EQ(ConnectedOutputPeerClass(g_graphSet.RoleFilter(kRoleVideoEncoder)), CLSID_AviDest);
  EXPECT_EQ(ConnectedOutputPeerClass(g_graphSet.RoleFilter(kRoleMultiplexer)), CLSID_FileWriter);
  // The file sink role holds the file writer.
  EXPECT_EQ(ClassOf(g_graphSet.RoleFilter(kRoleMuxFileSink)), CLSID_FileWriter);
}

TEST_F(AviGraph, InterleavingFailuresShowFrameworkBoxesAndTheBuildGoesOn) {
  // The interleaving calls fail while IConfigAviMux works.
  AviMuxSpy spy({/*noConfigAviMux=*/false, /*interleavingFails=*/true});
  ASSERT_TRUE(spy.ok());
  // Interleaving failures are not fatal: two framework texts are shown and the build returns 1.
  EXPECT_EQ(BuildMpeg4AviGraph(), 1);
  EXPECT_TRUE(messages_.shown.empty()) << testing::PrintToString(messages_.Texts());
  EXPECT_EQ(framework_, (Texts{"Could not set interleaving mode", "Could not put interleave time"}));
  // The graph is released while the spy still exists.
  ResetGraph();
}

TEST_F(AviGraph, MultiplexerWithoutItsConfigurationFailsTheBuild) {
  // The multiplexer offers no IConfigAviMux. This fails the build with a shown message, not a
  // framework text.
  AviMuxSpy spy({/*noConfigAviMux=*/true, /*interleavingFails=*/false});
  ASSERT_TRUE(spy.ok());
  EXPECT_EQ(BuildMpeg4AviGraph(), 0);
  EXPECT_EQ(messages_.Texts(), Texts{"Cannot configure Mux"});
  EXPECT_TRUE(framework_.empty());
  ResetGraph();
}

// ---------------------------------------------------------------------------------------------
// MPEG: the IModuleConfig values as the stand-ins report them when they are committed.

class MpegGraph : public GraphBuilders {
 protected:
  void SetUp() override {
    GraphBuilders::SetUp();
    // Starts from the MPEG filters and adds the audio device and the screen source.
    std::vector<NeededFilter> needed = MpegStandIns();
    needed.push_back({&CLSID_AudioInputDeviceCategory, kWaveCapture});
    needed.push_back({&CLSID_VideoInputDeviceCategory, kScreenSource});
    if (Missing(needed)) GTEST_SKIP() << reason_;
    // .mpg replaces the fixture's default .avi.
    SetCurrentFile(files_.File("graph.mpg").c_str());
  }
};

TEST_F(MpegGraph, BuildsAndConnectsEveryPinInOrderWithTheParametersCommitted) {
  DebugOutputCapture reports;
  // 6000 kbps makes R 6,000,000. The encoder's starting 12,000,000 is above R, so it halves to
  // 3,000,000; the starting 1,000,000 is below R, so it becomes 9,000,000.
  g_settings.videoBitrate = 6000;
  ASSERT_EQ(BuildMpegGraph(), 1) << testing::PrintToString(messages_.Texts());
  ASSERT_EQ(ConnectMpegGraph(), 1) << testing::PrintToString(messages_.Texts());
  EXPECT_TRUE(messages_.shown.empty()) << testing::PrintToString(messages_.Texts());
  // Audio goes into its encoder first, then the video chain through multiplexer, time marker and
  // sink, and last the audio encoder into the multiplexer's second input.
  EXPECT_EQ(TracedPinVariables(),
            (Texts{"pOutAudio", "pInpAudioEncoder", "pOutScreen", "pInpEncoder", "pOutEncoder",
                   "pInpMux1", "pOutMux", "pInpTime", "pOutTime", "pInpSink", "pOutAudioEncoder",
                   "pInpMux2"}));
  // The file name and the sink's address are traced on the same line.
  EXPECT_TRUE(TracedStartingWith("\r\nFile Name = " + files_.File("graph.mpg") +
                                 "\r\npFileSink="));
  EXPECT_EQ(PeerOf(g_graphSet.RoleFilter(kRoleMultiplexer), "Out"), "Input");
  EXPECT_EQ(PeerOf(g_graphSet.RoleFilter(kRoleTimeMarker), "Output"), "Input");
  // The audio encoder feeds the multiplexer's Input1, and the video encoder feeds its Input0.
  EXPECT_EQ(PeerOf(g_graphSet.RoleFilter(kRoleAudioEncoder), "XForm Out"), "Input1");
  EXPECT_EQ(PeerOf(g_graphSet.RoleFilter(kRoleVideoEncoder), "Output"), "Input0");

  // Each of these filters writes one committed line; the multiplexer gets output_type 1 and the
  // sink gets write_mode 2.
  EXPECT_EQ(reports.Containing("MainConcept MPEG Multiplexer-Plus: committed"),
            Texts{"MainConcept MPEG Multiplexer-Plus: committed output_type=1\n"});
  EXPECT_EQ(reports.Containing("MainConcept Sink Filter: committed"),
            Texts{"MainConcept Sink Filter: committed write_mode=2\n"});
  // Committed twice: the bit rates, then the standard to write (0: MPEG-2).
  const std::string committed =
      "MainConcept MPEG-2 Video Encoder: committed min_bitrate=3000000 max_bitrate=9000000 "
      "bitrate=6000000 stream_type=0\n";
  EXPECT_EQ(reports.Containing("MainConcept MPEG-2 Video Encoder: committed"),
            (Texts{committed, committed}));
}

// The encoder's first parameter is halved only when above R, the second raised to 1.5 R only
// when below it (the stand-in starts them at 12,000,000 and 1,000,000).
TEST_F(MpegGraph, EncoderBitRatesFollowTheirCurrentValues) {
  // R is kbps times 1000, checked against the starting values 12,000,000 and 1,000,000. 20000
  // gives R 20,000,000: the first value stays and the second becomes 30,000,000. 500 halves the
  // first to 250,000 and keeps 1,000,000. At 12000 and 1000, the value equal to R stays, because
  // only a value strictly above or below R changes.
  struct Case {
    int kbps;
    const char* committed;
  } const cases[] = {
      {6000, "min_bitrate=3000000 max_bitrate=9000000 bitrate=6000000"},
      {20000, "min_bitrate=12000000 max_bitrate=30000000 bitrate=20000000"},
      {500, "min_bitrate=250000 max_bitrate=1000000 bitrate=500000"},
      {12000, "min_bitrate=12000000 max_bitrate=18000000 bitrate=12000000"},
      {1000, "min_bitrate=500000 max_bitrate=1000000 bitrate=1000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kbps);
    DebugOutputCapture reports;
    // Found afresh in each case, so the encoder starts from its starting values every time.
    ComPtr<IBaseFilter> encoder(
        FindFilter(CLSID_LegacyAmFilterCategory, "MainConcept MPEG-2 Video Encoder"));
    ASSERT_TRUE(encoder);
    // The bit rate is passed in bits per second.
    EXPECT_TRUE(SetVideoEncoderBitrates(encoder.get(), LONGLONG(c.kbps) * 1000));
    // A direct call commits once, with stream type 0.
    EXPECT_EQ(reports.Containing("MainConcept MPEG-2 Video Encoder: committed"),
              Texts{std::string("MainConcept MPEG-2 Video Encoder: committed ") + c.committed +
                    " stream_type=0\n"});
  }
}

TEST_F(MpegGraph, UnknownAudioOutputPinFailsTheFirstConnection) {
  // Output is not a pin of the audio device, so the first connection fails even though the build
  // succeeds.
  CopyToField(g_settings.audioOutput, sizeof g_settings.audioOutput, "Output");
  ASSERT_EQ(BuildMpegGraph(), 1) << testing::PrintToString(messages_.Texts());
  EXPECT_EQ(ConnectMpegGraph(), 0);
  EXPECT_EQ(messages_.Texts(), Texts{"Cannot connect Audio to Encoder"});
  EXPECT_EQ(TracedPinVariables(), (Texts{"pOutAudio", "pInpAudioEncoder"}));
}

TEST_F(MpegGraph, FileThatCannotBeCreatedFailsTheBuild) {
  // The folder does not exist, so the file cannot be created, and the build fails with a message
  // naming the full path.
  const std::string path = files_.File("no such folder\\graph.mpg");
  SetCurrentFile(path.c_str());
  EXPECT_EQ(BuildMpegGraph(), 0);
  EXPECT_EQ(messages_.Texts(), Texts{"Cannot create file " + path});
}

// A fake IModuleConfig whose GetValue gives one variant type: the values the recorder sets
// keep that type. (The stand-ins convert whatever they are given, so they cannot tell.)
class TypedParameter : public IBaseFilter, public IModuleConfig {
 public:
  // Reports every parameter in the single variant type it is constructed with, and records what is
  // set and committed.
  explicit TypedParameter(VARTYPE type) : type_(type) {}
  // The last value passed to SetValue, copied as a plain struct.
  VARIANT set = {};
  // Counts of SetValue and CommitChanges calls.
  int sets = 0, commits = 0;

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IBaseFilter) {
      *out = static_cast<IBaseFilter*>(this);
    } else if (iid == IID_IModuleConfig) {
      *out = static_cast<IModuleConfig*>(this);
    } else {
      *out = nullptr;
      return E_NOINTERFACE;
    }
    return S_OK;
  }
  // Fixed counts: the object lives on the test's stack and is never freed through Release.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  // IBaseFilter: not used.
  STDMETHODIMP GetClassID(CLSID*) override { return E_NOTIMPL; }
  STDMETHODIMP Stop() override { return E_NOTIMPL; }
  STDMETHODIMP Pause() override { return E_NOTIMPL; }
  STDMETHODIMP Run(REFERENCE_TIME) override { return E_NOTIMPL; }
  STDMETHODIMP GetState(DWORD, FILTER_STATE*) override { return E_NOTIMPL; }
  STDMETHODIMP SetSyncSource(IReferenceClock*) override { return E_NOTIMPL; }
  STDMETHODIMP GetSyncSource(IReferenceClock**) override { return E_NOTIMPL; }
  STDMETHODIMP EnumPins(IEnumPins**) override { return E_NOTIMPL; }
  STDMETHODIMP FindPin(LPCWSTR, IPin**) override { return E_NOTIMPL; }
  STDMETHODIMP QueryFilterInfo(FILTER_INFO*) override { return E_NOTIMPL; }
  STDMETHODIMP JoinFilterGraph(IFilterGraph*, LPCWSTR) override { return E_NOTIMPL; }
  STDMETHODIMP QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }
  // IPersistStream: not used.
  STDMETHODIMP IsDirty() override { return S_FALSE; }
  STDMETHODIMP Load(IStream*) override { return E_NOTIMPL; }
  STDMETHODIMP Save(IStream*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
  // IModuleConfig
  STDMETHODIMP SetValue(const GUID*, const VARIANT* value) override {
    ++sets;
    set = *value;
    return S_OK;
  }
  // Reports an empty variant of the configured type, which is zero for numbers; a text type gets
  // the string 7. The code under test takes the type from this.
  STDMETHODIMP GetValue(const GUID*, VARIANT* value) override {
    VariantInit(value);
    value->vt = type_;
    if (type_ == VT_BSTR) value->bstrVal = SysAllocString(L"7");
    return S_OK;
  }
  STDMETHODIMP GetParamConfig(const GUID*, IParamConfig**) override { return E_NOTIMPL; }
  // Every parameter counts as supported.
  STDMETHODIMP IsSupported(const GUID*) override { return S_OK; }
  STDMETHODIMP SetDefState() override { return S_OK; }
  STDMETHODIMP EnumParams(long*, GUID*) override { return E_NOTIMPL; }
  STDMETHODIMP CommitChanges(VARIANT*) override {
    ++commits;
    return S_OK;
  }
  STDMETHODIMP DeclineChanges() override { return S_OK; }
  STDMETHODIMP SaveToRegistry(DWORD, const BSTR, const BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP LoadFromRegistry(DWORD, const BSTR, const BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP RegisterForNotifies(IModuleCallback*) override { return E_NOTIMPL; }
  STDMETHODIMP UnregisterFromNotifies(IModuleCallback*) override { return E_NOTIMPL; }

 private:
  VARTYPE type_;
};

// Each numeric type must receive the value 2 in that same type, through one SetValue and one
// CommitChanges.
TEST(ModuleParameter, ValueIsWrittenInTheTypeTheFilterGave) {
  struct Case {
    VARTYPE type;
    double expected;  // the value read back in that type
  } const cases[] = {{VT_I4, 2}, {VT_UI4, 2}, {VT_I2, 2}, {VT_UI1, 2}, {VT_I8, 2}, {VT_R8, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    TypedParameter filter(c.type);
    EXPECT_TRUE(SetModuleParameterKeepingType(&filter, kSinkParamWriteMode, 2));
    EXPECT_EQ(filter.sets, 1);
    EXPECT_EQ(filter.commits, 1);
    EXPECT_EQ(filter.set.vt, c.type);
    VARIANT number;
    VariantInit(&number);
    // Converted to double, so that every type compares against one expected number.
    ASSERT_EQ(VariantChangeType(&number, &filter.set, 0, VT_R8), S_OK);
    EXPECT_EQ(number.dblVal, c.expected);
  }
  // A text parameter is not overwritten with a number.
  TypedParameter text(VT_BSTR);
  // For a text type the call returns false without calling SetValue.
  EXPECT_FALSE(SetModuleParameterKeepingType(&text, kMuxParamOutputType, 1));
  EXPECT_EQ(text.sets, 0);
}

}  // namespace
