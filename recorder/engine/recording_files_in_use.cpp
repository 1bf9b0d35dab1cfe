#include "recorder/engine/recording_files_in_use.h"

#include "recorder/engine/graph_set.h"
#include "recorder/engine/recording_files.h"
#include "recorder/engine/recording_texts.h"
#include "recorder/engine/recording_state.h"

bool RecordingNeedsItsFiles() { return g_graphSet.HeldBy(GraphUser::kRecording); }

std::vector<std::string> RecordingFilesInUse() {
  if (!RecordingNeedsItsFiles()) return {};
  std::vector<std::string> files;
  if (g_currentFile.ansi[0]) files.push_back(g_currentFile.ansi);
  // vidgrab writes one file; only our own Windows Media graphs pause and join segments.
  if (IsWindowsMediaProtocol(g_recording.params.protocol) && !g_recording.externalMode) {
    files.push_back(JoinedFilePath());
    files.push_back(MergeFilePath());
  }
  return files;
}
