// Where the recording control hands over to parts of the recorder that are attached later: the
// saved-recordings browser and the built-in player. Until a part is attached its entry point
// does nothing (and reports that its window is not open). (The audio test window, which a start
// without an audio source opens, is recorder/audio's.)
#pragma once
// A recording has ended: an open saved-recordings browser lists the folder again.
void RecordingsFolderChanged();
// Gives the saved-recordings browser the focus; false when it is not open.
bool FocusRecordingsBrowser();
// Closes the built-in player window; its closing runs the graph reset.
void CloseBuiltInPlayer();
// Prepares playback of the current file and opens the built-in player.
void OpenBuiltInPlayer();
