// The recording control's world for a test: the real main panel, a stand-in settings window with
// the fields a start reads, the graph set, the capture source's registry values and a recordings
// folder. Files that must be read by ffprobe afterwards are listed in the manifest that
// check_recordings.sh reads.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "protocol/names.h"
#include "recorder/app/main_dlg.h"
#include "recorder/app/panel_services.h"
#include "tests/recording/noise_window.h"
#include "tests/support/message_recorder.h"
#include "tests/support/temp_folder.h"
#include "tests/support/window_stand_in.h"
#include "ui/pump_wait.h"
#include "ui/win.h"

constexpr char kWaveCapture[] = "Tavlo Wave Capture";
constexpr int kFrameRate = 15;

// A top-level window holding edit fields under the settings window's control ids.
class SettingsWindowStandIn {
 public:
  SettingsWindowStandIn();
  ~SettingsWindowStandIn();
  void Set(int controlId, const std::string& text);
  HWND hwnd() const { return window_; }

 private:
  HWND window_ = nullptr;
};

// The program folder the stand-ins were installed into (TAVLO_PROGRAM_DIR), or empty.
std::string InstalledProgramFolder();
// The manifest folder (TAVLO_RECORDINGS_OUT), or empty when the tests run without the script.
std::string RecordingsOut();

// Dispatches messages (the panel timer ticks meanwhile) until the condition holds: false when it
// does not within ms.
template <class F>
bool PumpUntil(F condition, unsigned ms) {
  const DWORD start = GetTickCount();
  while (!condition()) {
    if (GetTickCount() - start > ms) return false;
    PumpWait(50);
  }
  return true;
}

class RecordingTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Skips when a stand-in the recording graphs need is not registered in the prefix.
  bool GraphStandInsMissing(int protocol);
  std::string reason;

  // The panel's controls as a user sees them.
  std::string Status() const;
  HBITMAP ImageOf(PanelImage control) const;
  bool Shows(PanelImage control, SkinImage image) const { return ImageOf(control) == SkinBitmap(image); }
  std::string InfoText() const;
  std::string Title() const;
  void Tick();  // one panel timer tick, as the timer sends it
  // Records for about ms (the panel timer ticks in between); the seconds that passed.
  double RecordFor(unsigned ms);
  // Record pressed, about ms of recording, Record pressed again to stop; *seconds as RecordFor.
  // Fails when the recording does not start or does not stop.
  void RecordAndStop(unsigned ms, double* seconds);

  // Files of the recordings folder.
  std::string File(const std::string& name) const { return folder + "\\" + name; }
  bool Exists(const std::string& name) const;
  uint64_t SizeOf(const std::string& name) const;
  std::vector<std::string> FolderNames() const;
  // Lists the file for ffprobe: its video must hold about `seconds` of frames at kFrameRate, and
  // with `audio` some audio (the wave input delivers nothing in its first second or so, so only
  // for longer recordings), and with `inSync` audio that lasts as long as the video (within
  // half a second: joined segments keep their sound with their pictures).
  void ExpectFrames(const std::string& name, double seconds, bool audio = false, bool inSync = false);
  // Random pixels over the capture region and the highest video bit rate: the encoders
  // compress, so only such a screen makes a recording grow by megabytes in a few seconds.
  void MakeScreenBusy();

  // Open to the tests' own helpers (lambdas that arrange a case).
 public:
  std::string folder;  // the recordings folder
  std::string program; // the program folder
  std::unique_ptr<SettingsWindowStandIn> settingsWindow;
  WindowStandIn meter{proto::kTitleMeter};  // the first tick finds a meter running
  std::unique_ptr<MainDlg> panel;
  MessageRecorder messages;

 private:
  std::unique_ptr<TempFolder> tempRecordings_;
  std::unique_ptr<NoiseWindow> noise_;
  TempFolder tempProgram_;
  std::string savedProgramFolder_;
  void* comApartment_ = nullptr;
  void* captureKey_ = nullptr;
};
