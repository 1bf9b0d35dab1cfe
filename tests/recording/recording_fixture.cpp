#include "tests/recording/recording_fixture.h"

#include <algorithm>
#include <cstdlib>

#include "recorder/app/status_line.h"
#include "recorder/engine/capture_source_config.h"
#include "recorder/engine/graph_set.h"
#include "recorder/engine/recording_control.h"
#include "recorder/engine/recording_info_box.h"
#include "recorder/engine/recording_state.h"
#include "recorder/region/region_services.h"
#include "recorder/region/region_state.h"
#include "recorder/settings/settings_file.h"
#include "recorder/settings/settings_text.h"
#include "recorder/settings/settings_window_fields.h"
#include "tests/shell/dshow_test_support.h"
#include "tests/shell/graph_test_support.h"
#include "ui/controls.h"
#include "ui/program_folder.h"
#include "ui/pump_wait.h"

namespace {

const wchar_t kCaptureKey[] = L"SOFTWARE\\Unreal\\Live\\URevazaDarture";
// A region whose size is no multiple of 8: the recording snaps it to 328 x 240.
constexpr CaptureRegion kRegion = {96, 80, 96 + 331, 80 + 245};

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? v : "";
}

void StoreRegion() {
  PrepareConfiguration();  // a fresh prefix has no key yet
  g_region = kRegion;
  g_sourceFrameRate = 30;
  WriteConfiguration();
}

}  // namespace

SettingsWindowStandIn::SettingsWindowStandIn() {
  window_ = CreateWindowExA(0, "STATIC", "settings", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                            GetModuleHandleA(nullptr), nullptr);
  for (int id : {kFieldFilePrefix, kFieldVideoBitrate, kFieldFrameRate})
    CreateWindowExA(0, "EDIT", "", WS_CHILD | ES_AUTOHSCROLL, 0, 0, 10, 10, window_,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr),
                    nullptr);
  Set(kFieldVideoBitrate, "2000");
  Set(kFieldFrameRate, std::to_string(kFrameRate));
  g_settingsWindow = window_;
}

SettingsWindowStandIn::~SettingsWindowStandIn() {
  if (g_settingsWindow == window_) g_settingsWindow = nullptr;
  DestroyWindow(window_);
}

void SettingsWindowStandIn::Set(int controlId, const std::string& text) {
  SetDlgItemTextA(window_, controlId, text.c_str());
}

std::string InstalledProgramFolder() { return Env("TAVLO_PROGRAM_DIR"); }
std::string RecordingsOut() { return Env("TAVLO_RECORDINGS_OUT"); }

void RecordingTest::SetUp() {
  comApartment_ = new ComApartment;
  captureKey_ = new HiddenRegistryKey(HKEY_LOCAL_MACHINE, kCaptureKey, /*keep=*/true);
  savedProgramFolder_ = ProgramFolder();

  // Recordings go to a folder of this test inside the manifest folder when the script runs us.
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name)
    if (c == '/' || c == '\\') c = '_';
  const std::string out = RecordingsOut();
  if (out.empty()) {
    tempRecordings_ = std::make_unique<TempFolder>();
    folder = tempRecordings_->path();
  } else {
    folder = out + "\\" + name;
    CreateDirectoryA(folder.c_str(), nullptr);
  }
  program = InstalledProgramFolder();
  if (program.empty()) program = tempProgram_.path();
  SetProgramFolder(program.c_str());

  SettingsRecord s;
  CopyToField(s.recordingFolder, sizeof s.recordingFolder, folder);
  CopyToField(s.audioSource, sizeof s.audioSource, kWaveCapture);
  CopyToField(s.audioOutput, sizeof s.audioOutput, "Capture");
  s.protocol = 1;
  s.videoBitrate = 2000;
  s.audioBitrate = 128;
  s.frameRate = kFrameRate;
  ASSERT_TRUE(WriteTextFile(tempProgram_.File("Settings.ini"), FormatSettingsText(s)));

  StoreRegion();
  g_recording = RecordingState();
  g_hotKeyStartFlag = 0;
  g_currentFile = {};
  g_markersParked = true;

  // The stand-in settings window first: the panel's first tick then leaves it in place of the
  // real one. It receives the graph set's events.
  settingsWindow = std::make_unique<SettingsWindowStandIn>();
  ASSERT_GE(g_graphSet.Create(), 0);

  // The panel loads the settings file of the program folder; ours is in the temporary one.
  SetProgramFolder(tempProgram_.path().c_str());
  panel = std::make_unique<MainDlg>();
  ASSERT_TRUE(panel->CreateModeless(nullptr));
  ASSERT_EQ(g_panel, panel.get());
  SendMessageA(panel->hwnd(), WM_TIMER, 1, 0);  // the first tick: markers on the panel
  SetProgramFolder(program.c_str());
  g_settings = s;
}

void RecordingTest::MakeScreenBusy() {
  settingsWindow->Set(kFieldVideoBitrate, "6000");
  noise_ = std::make_unique<NoiseWindow>(kRegion.xLeft, kRegion.yTop, kRegion.xRight - kRegion.xLeft,
                                         kRegion.yBottom - kRegion.yTop);
  ASSERT_TRUE(noise_->Ok());
}

void RecordingTest::TearDown() {
  if (!comApartment_) return;  // skipped before the set-up: nothing to undo
  // A test that failed half-way leaves nothing running for the next one.
  if (g_recording.active() || g_recording.paused()) {
    MessageRecorder quiet;
    StopOperation();
  }
  DestroyInfoBox();
  noise_.reset();
  panel.reset();
  g_panel = nullptr;
  g_statusLine = nullptr;
  CloseRegionFrame();
  CloseFrameEdges();
  // Whatever a test did, the recording, the player and the audio test have given the graph set
  // back.
  EXPECT_EQ(g_graphSet.Holder(), GraphUser::kNobody);
  g_graphSet.LetGo(g_graphSet.Holder());
  g_graphSet.RemoveAndReleaseFilters();
  g_graphSet.ReleaseInterfaces();
  settingsWindow.reset();
  g_recording = RecordingState();
  g_hotKeyStartFlag = 0;
  SetProgramFolder(savedProgramFolder_.c_str());
  delete static_cast<HiddenRegistryKey*>(captureKey_);
  delete static_cast<ComApartment*>(comApartment_);
}

bool RecordingTest::GraphStandInsMissing(int protocol) {
  std::vector<NeededFilter> needed;
  if (protocol == 0 || protocol == 2) needed = MpegStandIns();
  needed.push_back({&CLSID_VideoInputDeviceCategory, "URevazaDarture"});
  needed.push_back({&CLSID_AudioInputDeviceCategory, kWaveCapture});
  if (protocol == 1) needed.push_back({&CLSID_LegacyAmFilterCategory, "ACM Wrapper"});
  reason = MissingStandIn(needed);
  if (!reason.empty()) return true;
  if (protocol == 1) {
    ComPtr<IBaseFilter> writer;
    if (FAILED(CoCreateInstance(CLSID_WMAsfWriter, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                writer.outVoid()))) {
      reason = "the ASF writer stand-in is not installed in the prefix";
      return true;
    }
  }
  return false;
}

std::string RecordingTest::Status() const { return WindowText(panel->statusLine()); }

HBITMAP RecordingTest::ImageOf(PanelImage control) const {
  return reinterpret_cast<HBITMAP>(
      SendMessageA(panel->image(control), STM_GETIMAGE, IMAGE_BITMAP, 0));
}

std::string RecordingTest::InfoText() const {
  HWND box = InfoBoxWindow();
  return box ? WindowText(box) : std::string();
}

std::string RecordingTest::Title() const { return WindowText(panel->hwnd()); }

void RecordingTest::Tick() { SendMessageA(panel->hwnd(), WM_TIMER, 1, 0); }

double RecordingTest::RecordFor(unsigned ms) {
  LARGE_INTEGER frequency, start, stop;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  PumpWait(ms);
  QueryPerformanceCounter(&stop);
  return double(stop.QuadPart - start.QuadPart) / double(frequency.QuadPart);
}

void RecordingTest::RecordAndStop(unsigned ms, double* seconds) {
  RecordButtonPressed();
  ASSERT_TRUE(g_recording.active()) << ::testing::PrintToString(messages.Texts());
  *seconds = RecordFor(ms);
  RecordButtonPressed();
  ASSERT_FALSE(g_recording.active());
}

bool RecordingTest::Exists(const std::string& name) const {
  const DWORD a = GetFileAttributesA(File(name).c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

uint64_t RecordingTest::SizeOf(const std::string& name) const {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(File(name).c_str(), GetFileExInfoStandard, &data)) return 0;
  return (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::vector<std::string> RecordingTest::FolderNames() const {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(data.cFileName);
  } while (FindNextFileA(find, &data));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

void RecordingTest::ExpectFrames(const std::string& name, double seconds, bool audio, bool inSync) {
  ASSERT_TRUE(Exists(name)) << name;
  EXPECT_GT(SizeOf(name), 1024u) << name;
  const std::string out = RecordingsOut();
  if (out.empty()) return;  // run without the script: no ffprobe afterwards
  const double expected = seconds * kFrameRate;
  const std::string relative = folder.substr(out.size() + 1) + "/" + name;
  char line[600];
  // The file name comes last: it may hold blanks.
  snprintf(line, sizeof line, "audio=%d sync=%d rate=%d min=%d max=%d file=%s\n", audio || inSync ? 1 : 0,
           inSync ? 1 : 0, kFrameRate, int(expected * 0.6) - 2, int(expected) + 2 * kFrameRate, relative.c_str());
  std::string manifest;
  ReadTextFile(out + "\\expect.txt", manifest);
  ASSERT_TRUE(WriteTextFile(out + "\\expect.txt", manifest + line));
}
