/*
 * Runs the audio test window: the user picks a capture device and input line, or the relay
 * pseudo-source, and Test plays two sound files in turn while listening. A device test builds the
 * audio-test graph, starts the level meter in its audio-test mode and waits for the verdict that
 * FeedAudioTestDetection draws from the meter's reports. A relay test instead checks whether the
 * relay's packets carried the sound. Every wait pumps messages, so busy_ keeps list changes, Test,
 * OK and Cancel out while a test runs. OK and Cancel both reset the graph set and restore the
 * panel.
 */
#include "recorder/audio/audio_test_dlg.h"

#include "ui/win.h"
#include <mmsystem.h>

#include "protocol/names.h"
#include "recorder/app/main_frame.h"
#include "recorder/app/panel_services.h"
#include "recorder/audio/audio_devices.h"
#include "recorder/audio/audio_test.h"
#include "recorder/audio/audio_verdict.h"
#include "recorder/audio/level_meter.h"
#include "recorder/audio/relay_receiver.h"
#include "recorder/audio/uad_flag.h"
#include "recorder/engine/audio_test_graph.h"
#include "recorder/engine/graph_set.h"
#include "recorder/resources/resource_ids.h"
#include "recorder/settings/combo_list.h"
#include "recorder/settings/settings_dialog.h"
#include "recorder/settings/settings_file.h"
#include "ui/find_window.h"
#include "ui/message_box.h"
#include "ui/program_folder.h"
#include "ui/pump_wait.h"
#include "ui/registered_message.h"

namespace {

const char kIntroduction[] =
    "This test will determine if your audio card supports recording from an internal source."
    "\r\n\r\nSet the audio volume to 50% or higher. In the Audio Input list select \"Stereo Mix\", "
    "\"Wave Out\" or \"What you Hear\" (if available).\r\n\r\nIf your audio card does not support "
    "recording select Zozedavir Izevi Dazova from the Audio Source list.\r\n\r\nClick the Test "
    "button to begin.";
const char kNotDetected[] =
    "\r\nRecording from internal source not available or could not be detected!\r\n\r\nChoose "
    "another Audio Input or another Audio Source from the list above. The audio input called "
    "Stereo Mix, Wave Out or What you Hear usually indicates that recording is available.";
const char kNotAvailable[] =
    "\r\n\r\nRecording not available!\r\n\r\nSelect another audio source, another input pin or the "
    "Zozedavir Izevi Dazova source.";
const char kRelaySilent[] =
    "\r\nNo sound arrived through the Zozedavir Izevi Dazova.\r\n\r\nCheck that the sound is not "
    "muted and run the test again.";

// 15 pairs of 200 ms sounds play for about six seconds in all.
constexpr int kSoundPairs = 15;
constexpr unsigned kSoundMs = 200;
// How long a message to the relay program may take before it counts as unanswered.
constexpr DWORD kRelayAnswerMs = 5000;

// The verdict of the device test that runs, fed by the panel's level reports.
audio::VerdictState g_verdict;

std::string ProgramFile(const char* name) { return std::string(ProgramFolder()) + "\\" + name; }

// A control message to the relay program; true when it answered.
bool TellRelay(WPARAM wp, LPARAM lp) {
  // True only when the relay window exists, takes the message within the wait, and answers exactly
  // 1.
  HWND relay = FindWindowByTitle(proto::kTitleRelay);
  DWORD_PTR answer = 0;
  return relay &&
         SendToProgram(relay, RegisteredMessage(proto::kMsgSetTrellRecord), wp, lp,
                       kRelayAnswerMs, &answer) &&
         answer == 1;
}

void RestorePanel() {
  SetPanelImage(PanelImage::kSettings, SkinImage::kSettings);
  ShowPanel();
}

}  // namespace

AudioTestDlg::AudioTestDlg() : Dialog(IDD_AUDIO_TEST) {}

BOOL AudioTestDlg::OnInitDialog() {
  if (g_settingsDlg && g_settingsDlg->hwnd()) ShowWindow(g_settingsDlg->hwnd(), SW_HIDE);
  ShowWindow(hwnd(), SW_SHOW);
  // Fills both lists and preselects the saved source and input, so the window opens on the current
  // set-up.
  FillAudioSourceList(Item(IDC_AT_SOURCES), Item(IDC_AT_INPUTS));
  Append(kIntroduction);
  testRunning_ = false;
  return TRUE;
}

bool AudioTestDlg::OnMessage(UINT msg, WPARAM wp, LPARAM lp, INT_PTR& result) {
  switch (msg) {
    case WM_COMMAND:
      if (LOWORD(wp) == IDC_AT_SOURCES && HIWORD(wp) == CBN_SELCHANGE) {
        // Ignored during a test, whose waits dispatch messages; the lists change nothing until it
        // ends.
        if (!busy_) AudioSourceSelected(Item(IDC_AT_SOURCES), Item(IDC_AT_INPUTS));
        return true;
      }
      if (LOWORD(wp) == IDC_AT_INPUTS && HIWORD(wp) == CBN_SELCHANGE) {
        if (!busy_) AudioInputSelected(Item(IDC_AT_INPUTS));
        return true;
      }
      if (LOWORD(wp) == IDC_AT_TEST && HIWORD(wp) == BN_CLICKED) {
        Test();
        return true;
      }
      break;
    // Sent by FeedAudioTestDetection with the report's levels in dB; returning TRUE tells the
    // sender it was handled.
    case proto::kMsgVerdictFirst:
      RecordingOk();
      result = TRUE;
      return true;
    case proto::kMsgVerdictSecond:
      NotAvailable();
      result = TRUE;
      return true;
  }
  return Dialog::OnMessage(msg, wp, lp, result);
}

bool AudioTestDlg::RelaySourceChosen() const {
  return SelectedText(Item(IDC_AT_SOURCES)) == kRelaySourceName;
}

void AudioTestDlg::Append(const char* text) {
  HWND box = Item(IDC_AT_RESULTS);
  // The caret goes to the end first, so the replaced selection is empty and the text lands after
  // what is already there.
  const int end = GetWindowTextLengthA(box);
  SendMessageA(box, EM_SETSEL, WPARAM(end), LPARAM(end));
  SendMessageA(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
}

void AudioTestDlg::ClearResults() { SetItemText(IDC_AT_RESULTS, ""); }

void AudioTestDlg::Test() {
  if (busy_) return;  // the running test goes on; its waits dispatch this click
  SetBusy(true);
  testRunning_ = true;
  // Cleared for the test's length; only a relay test that the relay answers sets it again.
  g_settings.audioTrell = 0;
  if (RelaySourceChosen())
    RelayTest();
  else
    DeviceTest();
  // Later level reports are dropped until the next device test starts the verdict again.
  audio::EndVerdict(g_verdict);
  SetBusy(false);
}

void AudioTestDlg::SetBusy(bool busy) {
  busy_ = busy;
  // The buttons show that they wait for the test.
  for (int id : {IDC_AT_TEST, IDOK, IDCANCEL}) EnableWindow(Item(id), !busy);
}

void AudioTestDlg::DeviceTest() {
  // The meter is hidden first; when the graph cannot be built, the test ends with the graph set
  // reset and nothing shown.
  SendMeterCommand(unsigned(proto::kMeterHide));
  if (!BuildAudioTestGraph()) {
    g_graphSet.ResetFor(GraphUser::kAudioTest);
    return;
  }
  recordingOk_ = false;
  audio::StartVerdict(g_verdict);  // a fresh noise measurement for every test
  // A running meter is asked to close; below, the meter is started with the audio-test parameter
  // only if no meter window is left by then.
  if (HWND meter = FindWindowByTitle(proto::kTitleMeter)) SendToProgram(meter, WM_CLOSE, 0, 0);
  ClearResults();
  Append("Starting audio test\r\n");
  if (g_settingsDlg && g_settingsDlg->hwnd()) g_settingsDlg->SetChecked(IDC_SET_RECORD_AUDIO, true);
  g_settings.audioOnly = 0;
  g_settings.videoOnly = 0;
  g_settings.audioTestDone = 1;
  // Saved before any sound plays, so the cleared video-only and audio-only settings and the done
  // mark stay even when the test fails.
  SaveSettings();

  if (!FindWindowByTitle(proto::kTitleMeter)) {
    StartMeterProgram(" audioTest", SW_HIDE);
    if (!WaitForProgramWindow(proto::kTitleMeter)) {
      // The audio-test graph stays built until the next graph reset.
      ShowMessage("Cannot open program sonvu.exe. Cannot run the sound test");
      return;
    }
  }
  Append("Measuring system noise level\r\n");
  // The first reports measure the noise; the sounds start only after this pause.
  PumpWait(2000);
  Append("Playing sound. Trying to record...\r\n");
  PlayTestSounds();
  PumpWait(1000);
  if (recordingOk_) {
    Append("End test\r\n");
  } else {
    ClearResults();
    Append(kNotDetected);
    if (HWND meter = FindWindowByTitle(proto::kTitleMeter)) ShowWindow(meter, SW_SHOWMINIMIZED);
  }
  PumpWait(1000);
  g_graphSet.ResetFor(GraphUser::kAudioTest);
}

void AudioTestDlg::PlayTestSounds() {
  const std::string first = ProgramFile("AudioTest.wav");
  const std::string second = ProgramFile("AudioTest_2.wav");
  for (int i = 0; i < kSoundPairs; ++i) {
    // Each play stops the sound before it.
    PlaySoundA(first.c_str(), nullptr, SND_ASYNC | SND_FILENAME);
    // SND_ASYNC returns at once; the pumped wait gives each sound its 200 ms while the window
    // keeps working.
    PumpWait(kSoundMs);
    PlaySoundA(second.c_str(), nullptr, SND_ASYNC | SND_FILENAME);
    PumpWait(kSoundMs);
  }
}

void AudioTestDlg::RelayTest() {
  bool started = FindWindowByTitle(proto::kTitleRelay) != nullptr;
  // Remembered so that Cancel can close a relay program this window started.
  if (!started && StartRelayProgram()) started = startedRelay_ = true;
  ClearResults();
  if (!started) return;
  // For the length of the test this window's receiver takes the relay's packets, so the test
  // knows whether the played sound came through.
  RelayReceiver receiver;
  // The second message is sent only when the first was answered, and both answers are needed.
  const bool answered = TellRelay(proto::kTrellArmOrConnect, 1) &&
                        TellRelay(proto::kTrellArmOrConnect, 0);
  PlayTestSounds();
  PumpWait(kSoundMs);  // the last packets of the sound
  TellRelay(proto::kTrellDisarm, 0);
  if (!answered) {
    Append("\r\nThe Zozedavir Izevi Dazova does not answer.\r\n");
    return;
  }
  Append(receiver.SoundArrived() ? "\r\nRecording OK\r\n" : kRelaySilent);
  // Saved as used whenever the relay answered, whether or not the sound arrived.
  g_settings.audioTrell = 1;
  g_settings.audioTestDone = 1;
  SaveSettings();
}

void AudioTestDlg::RecordingOk() {
  ClearResults();
  Append("\r\n\r\nRecording OK\r\n\r\n");
  recordingOk_ = true;
}

void AudioTestDlg::NotAvailable() {
  // Ignored in relay mode and before the first Test; otherwise a device verdict replaces the
  // results text.
  if (g_settings.audioTrell || !testRunning_) return;
  SendMeterCommand(unsigned(proto::kMeterHide));
  ClearResults();
  Append(kNotAvailable);
}

void AudioTestDlg::OnOK() {
  if (busy_) return;
  PostMeterCommand(unsigned(proto::kMeterHide));
  // Done before the checks, so a window kept open by a failed check already has its graph set
  // reset.
  g_graphSet.ResetFor(GraphUser::kAudioTest);
  if (!g_settings.audioSource[0] && !g_settings.audioTrell) {
    ShowMessage("No audio source is selected. Please select an audio source");
    return;
  }
  if (RelaySourceChosen()) {
    g_settings.audioTrell = 1;
    // A relay program that cannot be started leaves relay mode off and the window open.
    if (!FindWindowByTitle(proto::kTitleRelay) && !StartRelayProgram()) {
      g_settings.audioTrell = 0;
      g_uadActive = false;
      return;
    }
    g_settings.audioOnly = 0;
    g_settings.videoOnly = 0;
    g_uadActive = true;
    ShowMessage("Please refresh your browser or media player before recording");
  } else {
    g_settings.audioTrell = 0;
    // An empty input list text means no line was chosen, and the window stays open.
    if (GetWindowTextLengthA(Item(IDC_AT_INPUTS)) == 0) {
      ShowMessage("No input pin specified for the audio source. Please select an input pin");
      return;
    }
    g_uadActive = false;
    PostCloseRelayWindow();
  }
  SaveSettings();
  Closed(IDOK);
}

void AudioTestDlg::OnCancel() {
  if (busy_) return;
  // The relay program stays when it ran before the test, or when the settings now use it (a
  // relay test that heard the sound has saved them so): recordings need it.
  if (startedRelay_ && !g_settings.audioTrell) PostCloseRelayWindow();
  PostMeterCommand(unsigned(proto::kMeterHide));
  g_graphSet.ResetFor(GraphUser::kAudioTest);
  Closed(IDCANCEL);
}

void AudioTestDlg::Closed(INT_PTR code) {
  End(code);
  RestorePanel();
}

// ---- entry points -----------------------------------------------------------------------------

void OpenAudioTestWindow() {
  // The window holds the graph set from its opening to its closing: a recording or the player
  // that holds it keeps it, and no recording starts while the test window is open.
  if (!g_graphSet.Take(GraphUser::kAudioTest)) return;
  AudioTestDlg dialog;
  dialog.DoModal(g_mainFrame);
  // OK and Cancel have reset the graph set.
  g_graphSet.LetGo(GraphUser::kAudioTest);
}

void FeedAudioTestDetection(int left, int right) {
  // Every report feeds the verdict, even when no test runs; FeedVerdict then returns kNone.
  const audio::VerdictStep step = audio::FeedVerdict(g_verdict, left, right);
  if (step.verdict == audio::Verdict::kNone) return;
  HWND test = FindWindowByTitle(proto::kTitleAudioTest);
  if (!test) return;
  // kRecordingOk maps to the first verdict message and kNotAvailable to the second, which
  // OnMessage turns into RecordingOk and NotAvailable.
  const UINT message = step.verdict == audio::Verdict::kRecordingOk ? proto::kMsgVerdictFirst
                                                                     : proto::kMsgVerdictSecond;
  SendMessageA(test, message, WPARAM(step.left), LPARAM(step.right));
}
