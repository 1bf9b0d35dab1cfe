// Where the panel and the recording control reach the browser and the player.
#include "recorder/app/panel_actions.h"
#include "recorder/engine/recording_hooks.h"
#include "recorder/library/play1_dlg.h"
#include "recorder/library/view_dlg.h"

void OpenRecordingsBrowser() { OpenBrowser(); }
bool FocusRecordingsBrowser() { return FocusBrowser(); }
void RecordingsFolderChanged() { RefreshBrowser(); }
bool FocusPlayerWindow() { return FocusPlayer(); }
void OpenBuiltInPlayer() { OpenPlayer(); }
void CloseBuiltInPlayer() { ClosePlayer(); }
