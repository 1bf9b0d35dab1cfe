#include "recorder/engine/recording_control.h"

#include <string>

#include "protocol/names.h"
#include "recorder/audio/audio_test.h"
#include "recorder/audio/level_meter.h"
#include "recorder/engine/capture_source_config.h"
#include "recorder/engine/com_ptr.h"
#include "recorder/engine/external_recorder.h"
#include "recorder/engine/file_naming.h"
#include "recorder/engine/graph_builder_avi.h"
#include "recorder/engine/graph_builders_mpeg.h"
#include "recorder/engine/graph_builders_wm.h"
#include "recorder/engine/graph_set.h"
#include "recorder/engine/pause_join.h"
#include "recorder/engine/recording_files.h"
#include "recorder/engine/recording_preflight.h"
#include "recorder/engine/recording_info_box.h"
#include "recorder/engine/recording_panel.h"
#include "recorder/engine/recording_rules.h"
#include "recorder/engine/recording_state.h"
#include "recorder/engine/recording_texts.h"
#include "recorder/engine/wm_profile_file.h"
#include "recorder/engine/write_failure.h"
#include "recorder/region/region_services.h"
#include "recorder/region/region_state.h"
#include "recorder/settings/settings_file.h"
#include "recorder/settings/settings_window_fields.h"
#include "ui/message_box.h"
#include "ui/pump_wait.h"
#include "ui/trace.h"

namespace {

constexpr unsigned kStartWaitMs = 150;
constexpr unsigned kGraphSettleMs = 1000;
constexpr size_t kFieldChars = 49;  // what is read of a settings-window field

const char kWaitingForAudio[] =
    "Waiting for the audio stream...\r\nPlease refresh your browser or media player";

RecordingState& R() { return g_recording; }

bool WindowsMedia() { return IsWindowsMediaProtocol(R().params.protocol); }

int32_t FieldInteger(int controlId) {
  std::string text = SettingsFieldText(controlId);
  if (text.size() > kFieldChars) text.resize(kFieldChars);
  return ParseFieldInteger(text);
}

// The recording starts with the Zozedavir Izevi Dazova: vidgrab records.
void StartExternal() {
  if (!CloseRunningVidgrab()) {
    Panel().ShowRecordButton(RecordButtonImage::kRecord);
    return;
  }
  NameCurrentFile();
  if (!StartVidgrab()) {  // the command line cannot carry the file name (the user was told)
    Panel().ShowRecordButton(RecordButtonImage::kRecord);
    return;
  }
  if (g_settings.audioCompression) PostMeterCommand(proto::kMeterRecordStart);
  R().params = ParametersFromSettings();
  R().life.SegmentStarts();
  CommonStartSteps();
  if (!InfoBoxExists()) CreateInfoBox(kWaitingForAudio);
  R().relayWindowHidden = false;
  R().startTime = LocalTimeNow();
  Panel().StartTicks();
}

void StartInternal() {
  Panel().ShowRecordButton(RecordButtonImage::kStop);
  // On a resume the current file keeps its name.
  const bool resume = R().paused();
  if (!resume) {
    // A new recording. Segment files left by one that never finished are kept, not deleted:
    // they may hold the only copy of what was recorded then.
    KeepLeftover(MergeFilePath().c_str());
    KeepLeftover(JoinedFilePath().c_str());
    R().segmentsKeptApart = false;
    NameCurrentFile();
    R().earlierSegmentBytes = 0;
  }
  R().life.SegmentGone();  // a resume no longer waits: its segment begins
  CommonStartSteps();
  InternalStart(resume);
  if (!R().active()) return;
  if (!InfoBoxExists()) CreateInfoBox("");
  Panel().ShowPlayPauseButton(PlayPauseImage::kPause);
  if (g_hotKeyStartFlag == 0) SetInfoBoxText("Status");
}

// Writes the profile of the coming Windows Media 9 recording for a w x h capture.
int WriteProfile(int32_t w, int32_t h) {
  const RecordingParameters& s = R().params;
  if (s.audioOnly) return WriteAudioOnlyProfile(s.audioBitrate);
  if (s.videoOnly) return WriteVideoOnlyProfile(w, h, s.videoBitrate, s.frameRate);
  return WriteAudioVideoProfile(w, h, s.videoBitrate, s.audioBitrate, s.frameRate);
}

int BuildGraph(int32_t w, int32_t h) {
  // From here on a writer may hold the current file open until the graph reset.
  R().segmentGraphBuilt = true;
  const RecordingParameters& p = R().params;
  switch (p.protocol) {
    case kProtocolMpeg2:
    case kProtocolMpeg1:
      if (!BuildMpegGraph() || !ConnectMpegGraph(p)) return 0;
      PumpWait(kGraphSettleMs);
      return 1;
    case kProtocolWindowsMedia9:
      if (!WriteProfile(w, h) || !BuildWindowsMediaGraph(p) || !ConnectWindowsMediaGraph(p))
        return 0;
      PumpWait(kGraphSettleMs);
      return 1;
    case kProtocolWindowsMediaMpeg4:
      return BuildMpeg4AviGraph(p);
    default:
      return 0;
  }
}

}  // namespace

OperationPhase::~OperationPhase() {
  R().life.End(ticket);
  if (R().life.phase() == RecordingPhase::kIdle) g_graphSet.LetGo(GraphUser::kRecording);
}

// ---- record operation -------------------------------------------------------------------------

void RecordOperation(bool stopRequested) {
  // The stop branch takes no phase of its own: the stop it runs does.
  const bool stops = stopRequested || (R().active() && R().externalMode);
  OperationPhase phase;
  if (!stops && !R().life.BeginStart(phase.ticket)) return;
  // The player or the audio test keeps what it holds; the user is told.
  if (!g_graphSet.Take(GraphUser::kRecording)) return;

  bool external = false;
  if (g_settings.audioTrell) {
    if (g_settings.hide) {
      ShowMessage("Zozedavir Izevi Dazova cannot be enabled in hide mode");
      return;
    }
    if (g_settings.videoOnly)
      g_settings.audioTrell = 0;  // recorded internally; not saved here
    else
      external = true;
  }
  R().externalMode = external;

  if (stops) {
    // As if a segment ran: while paused, the stop's pause then puts the joined file back in
    // place and joins it again, so that every segment before the pause stays in the file.
    R().life.SegmentStarts();
    StopOperation();
    Panel().ShowRecordButton(RecordButtonImage::kRecord);
    return;
  }
  // Nothing starts before the settings window exists (its fields give the start's values), and
  // a running recording is never started over.
  if (!g_settingsWindow || !IsWindow(g_settingsWindow) || R().active()) return;

  Panel().ShowRecordButton(RecordButtonImage::kRecordOn);
  PumpWait(kStartWaitMs);

  if (!g_settings.recordingFolder[0]) {
    ShowMessage(
        "The recording folder is not specified. Click OK to continue and choose a folder to save "
        "recordings");
    Panel().OpenSettings();
    return;
  }
  // A folder that is gone or read-only is told now, not as a failed graph later.
  const int32_t videoKbps = external ? g_settings.videoBitrate : FieldInteger(kFieldVideoBitrate);
  if (!RecordingFolderReady(!R().paused(), videoKbps)) {
    if (R().paused()) {  // still paused: Play resumes, Record stops
      Panel().ShowRecordButton(RecordButtonImage::kStop);
      Panel().ShowPlayPauseButton(PlayPauseImage::kRestart);
    } else {
      Panel().ShowRecordButton(RecordButtonImage::kRecord);
    }
    return;
  }
  if (external)
    StartExternal();
  else
    StartInternal();
}

void CommonStartSteps() {
  ForgetWriteFailure();
  Panel().ShowStatus("Initialize recording...");
  g_markersParked = true;
  ParkCornerMarkers();
  if (g_settings.hide && g_hotKeyStartFlag)
    Panel().Hide();
  SetCornerMarkersVisible(false);
  CloseRegionFrame();
}

void InternalStart(bool resume) {
  CloseRegionFrame();
  if (!g_graphSet.HeldBy(GraphUser::kRecording) || R().active()) return;
  if (!g_settings.audioSource[0]) {
    ShowMessage(
        "No audio source selected. Click OK and select an audio source from the audio source "
        "list.");
    // Nothing is recording: the audio test takes the graph set for itself.
    if (!resume) g_graphSet.LetGo(GraphUser::kRecording);
    OpenAudioTestWindow();
    return;
  }
  // The settings window's fields give this recording's video bit rate and frame rate; the
  // settings record keeps its own. A resumed segment keeps the values the recording started
  // with: the segments are joined.
  if (!resume) {
    RecordingParameters p = ParametersFromSettings();
    p.videoBitrate = FieldInteger(kFieldVideoBitrate);
    if (p.videoBitrate == 0 && p.videoOnly) {
      ShowMessage("Video bitrate not specified");
      return;
    }
    p.frameRate = FieldInteger(kFieldFrameRate);
    if (!FrameRateAccepted(p.frameRate)) {
      ShowMessage("Frame rate must be between 5 and 30");
      return;
    }
    R().params = p;
  }
  R().life.SegmentStarts();
  if (BuildAndRun()) return;
  StopOperation();
  GraphReset();
}

int BuildAndRun() {
  ComPtr<IFilterGraph> filterGraph;
  if (!g_graphSet.m_pGB ||
      FAILED(g_graphSet.m_pGB->QueryInterface(IID_IFilterGraph, filterGraph.outVoid()))) {
    ShowMessage("Cannot query FilterGraph");
    return 0;
  }
  if (!ReadConfiguration()) {
    ShowMessage("Cannot read the registry.");
    return 0;
  }
  // The capture source takes widths and heights in multiples of 8.
  const int32_t w = 8 * ((g_region.xRight - g_region.xLeft) / 8);
  const int32_t h = 8 * ((g_region.yBottom - g_region.yTop) / 8);
  g_region.xRight = g_region.xLeft + w;
  g_region.yBottom = g_region.yTop + h;
  g_sourceFrameRate = R().params.frameRate;
  if (!WriteConfiguration()) {
    // The source would capture another region or rate than the file is made for.
    ShowMessage("Cannot write the registry.");
    return 0;
  }
  R().startTime = LocalTimeNow();
  if (g_settings.audioCompression) PostMeterCommand(proto::kMeterRecordStart);

  if (!BuildGraph(w, h)) return 0;

  if (!g_graphSet.m_pMC) {
    ShowMessage("Cannot run graph (2)");
    return 0;
  }
  const HRESULT hr = g_graphSet.Run();
  if (FAILED(hr)) {
    Trace("\r\nRun failed: 0x%08x", unsigned(hr));
    ShowMessage("Cannot run graph");
    return 0;
  }
  Panel().StartTicks();
  return 1;
}

// ---- stop operation and graph reset -----------------------------------------------------------

void StopOperation() {
  OperationPhase phase{R().life.BeginStop()};
  R().startTimeReset = false;
  StopVidgrab();  // when one runs: "screen capture message" 100 and a second's grace
  CloseRegionFrame();

  if (R().wasPaused && !g_settings.audioTrell) {
    SetInfoBoxText(WindowsMedia()
                       ? "Closing recording.\r\nPlease wait...This could take a few moments."
                       : "Closing recording.\r\nPlease wait...");
    // While paused the pause operation resumes, so that the steps below end a running segment;
    // while recording it pauses, which joins the last segment. With neither (a pause whose join
    // failed is being stopped) there is nothing to resume or join, and nothing is played.
    if (R().paused() || R().active()) PauseOperation();
  }
  R().wasPaused = false;

  if (g_graphSet.HeldBy(GraphUser::kPlayer)) {
    if (g_graphSet.m_pMC) g_graphSet.m_pMC->Stop();
    return;
  }

  if (R().paused()) R().life.SegmentGone();
  if (!g_settings.audioTrell) Panel().ShowPlayPauseButton(PlayPauseImage::kPlay);
  Panel().ShowRecordButton(RecordButtonImage::kStop);
  DestroyInfoBox();
  Panel().ShowStatus("Stopping. Please wait...");
  Panel().StopTicks();

  Panel().SetTitle(proto::kTitlePanel);
  Panel().Restore();
  SetCornerMarkersVisible(true);
  ParkCornerMarkers();
  PostMeterCommand(proto::kMeterRecordStop);

  GraphReset();
  Panel().ShowRecordButton(RecordButtonImage::kRecord);

  if (WindowsMedia() && !g_settings.audioTrell) {
    DeleteIfPresent(MergeFilePath().c_str());
    // The joined file holds every segment: it becomes the current file. Not when a failed join
    // left the last segment in the current file and the earlier ones apart.
    const std::string joined = JoinedFilePath();
    if (!R().segmentsKeptApart && OpenableForReading(joined.c_str()) &&
        DeleteIfPresent(g_currentFile.ansi))
      RenameFile(joined.c_str(), g_currentFile.ansi);
  }
  R().segmentsKeptApart = false;

  const uint64_t length = RecordingFileLengthOrZero(g_currentFile.ansi);
  R().earlierSegmentBytes = 0;
  Panel().ShowStatus(RecordingStoppedText(length).c_str());
  Panel().RecordingsFolderChanged();  // the finished file shows in an open browser
  // A recording that ends, however it ends, takes its quietness with it: the next one started
  // from the panel shows its status and keeps its limits.
  R().quiet = false;
}

void GraphReset() {
  CloseRegionFrame();
  g_graphSet.ResetFor(GraphUser::kRecording);
  R().segmentGraphBuilt = false;
  R().life.GraphGone();
}

// ---- panel buttons ----------------------------------------------------------------------------

bool RecordingBusy() { return R().life.Busy(); }

bool RecordingInProgress() { return R().life.InProgress(); }

bool RecordingActive() { return R().active(); }

bool RecordingPausedForPark() { return R().paused() || R().wasPaused; }

void RunPendingStop() {
  if (R().life.Busy()) return;
  const StopAsker from = R().life.TakePendingStop();
  if (from == StopAsker::kNone) return;
  switch (PendingStopOutcome(R().life.phase())) {
    case PressOutcome::kStop: StopOperation(); break;
    case PressOutcome::kRecordStops: RecordOperation(true); break;
    default: return;
  }
  if (from == StopAsker::kHotKey) {
    Panel().ShowAgain();
    R().quiet = false;
  }
}

void RecordButtonPressed() {
  switch (OutcomeOf(R().life.phase(), Press::kRecord)) {
    case PressOutcome::kStart: RecordOperation(); break;
    case PressOutcome::kRecordStops: RecordOperation(true); break;
    // While a start runs the button already shows Stop: a press then asks for the stop.
    case PressOutcome::kRemember: R().life.RememberStop(StopAsker::kButton); return;
    default: return;
  }
  RunPendingStop();
}

void StopAreaPressed() {
  switch (OutcomeOf(R().life.phase(), Press::kStopArea)) {
    case PressOutcome::kStop: StopOperation(); break;
    case PressOutcome::kRemember: R().life.RememberStop(StopAsker::kButton); break;
    default: break;
  }
}

void PlayPauseButtonPressed() {
  if (OutcomeOf(R().life.phase(), Press::kPlayPause) != PressOutcome::kPauseOperation) return;
  PauseOperation();  // a pause or resume: a Stop pressed during it is carried out after it
  RunPendingStop();
}
