// What the recording control shows and hands over outside the engine: the panel's Record and
// Play/Pause buttons, status line, title and timer, and the recordings browser, the player and
// the settings window beside it. The main panel implements this and registers it at its set-up;
// with nothing registered every call does nothing.
#pragma once
#include "ui/win.h"

enum class RecordButtonImage { kRecord, kRecordOn, kStop, kStopOn };
enum class PlayPauseImage { kPlay, kPause, kRestart };

class RecordingPanel {
 public:
  virtual void ShowRecordButton(RecordButtonImage image) = 0;
  virtual void ShowPlayPauseButton(PlayPauseImage image) = 0;
  virtual void ShowStatus(const char* text) = 0;
  virtual void SetTitle(const char* title) = 0;
  // The panel timer, which runs the recording's once-a-second work.
  virtual void StartTicks() = 0;
  virtual void StopTicks() = 0;
  virtual void Restore() = 0;  // the panel in its normal state
  virtual void Hide() = 0;     // a quiet recording
  virtual void ShowAgain() = 0;  // the show-panel operation: refreshed, ticking, shown
  // The panel window (the recording info box's parent), or null.
  virtual HWND Window() const = 0;

  // A recording has ended: an open recordings browser lists the folder again.
  virtual void RecordingsFolderChanged() = 0;
  // Gives the recordings browser the focus; false when it is not open.
  virtual bool FocusRecordingsBrowser() = 0;
  virtual void OpenRecordingsBrowser() = 0;
  // The built-in player on the current file (an open one is given the focus, or the file).
  virtual void PlayCurrentFile() = 0;
  // Closes the built-in player, which gives the graph set back.
  virtual void ClosePlayer() = 0;
  virtual void OpenSettings() = 0;

 protected:
  ~RecordingPanel() = default;
};

// The registered panel, or one that does nothing.
RecordingPanel& Panel();
void SetRecordingPanel(RecordingPanel* panel);
