// What the main panel offers the rest of the recorder. Every service does nothing while the
// panel does not exist (before its set-up, or when the set-up stopped early).
#pragma once
#include "recorder/app/skin.h"
#include "ui/win.h"

// The panel's picture buttons (its image controls other than the background).
enum class PanelImage {
  kShowMarkers,  // the Show Markers / Home label
  kSettings,
  kGetWindow,
  kHelp,
  kRecord,       // Record; shows Stop while recording
  kPlayPause,    // Play / Pause / Resume
  kView,
  kMinimize,
  kExit,
  kCount
};

// The panel window; null while it does not exist.
HWND PanelWindow();
// Puts a skin image into one of the panel's picture buttons.
void SetPanelImage(PanelImage control, SkinImage image);
HWND PanelImageControl(PanelImage control);
// Redraws the panel with all its controls now.
void RepaintPanel();
void RepaintPanelImage(PanelImage control);
// The show-panel operation: a refresh at the next tick, the panel timer running again, the
// panel and the main frame shown in their normal state.
void ShowPanel();
void StartPanelTimer();
void StopPanelTimer();
void SetPanelTitle(const char* title);
// Set at set-up on version 6.0 of the system: the region frame is drawn as four edges.
bool PanelVersion60();
// Screen position of the last press on the Get Window button (for the window picker).
POINT PickerStartPosition();

// A copy of the panel's title, handed to the outside recorder as the window to report to.
extern char g_panelTitle[32];
