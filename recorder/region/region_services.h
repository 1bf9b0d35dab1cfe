// Operations on the capture region, the corner markers and the region frame. Each does nothing
// while the windows it works on do not exist.
#pragma once
#include "ui/win.h"

// capture region := marker rectangle, then store it (snapped) in the capture-source configuration.
void CommitMarkerRect();

// Closes the region frame window when it is open; closing it commits the marker rectangle.
void CloseRegionFrame();
// Outlines the marker rectangle: the frame window, or the four edges on version 6.0.
void DrawRegionFrame();
// The four green edges along the marker rectangle (closing any that are open first).
void CreateFrameEdges();
// Closes the four edges when open, then repaints the panel. Never commits.
void CloseFrameEdges();

// Creates the two corner markers on the panel (first panel tick).
void CreateCornerMarkers(HWND panel);
// Moves the markers back onto the panel (not while a recording is paused).
void ParkCornerMarkers();
// The Show Markers / Home label: markers out to the region's corners, or home to the panel.
void ToggleShowMarkers();
// After a window was picked: markers on the corners of the (clamped) marker rectangle, outlined.
void PlaceMarkers();
// Hidden while recording, shown again at its end.
void SetCornerMarkersVisible(bool visible);

// The instruction strip above the panel.
enum class InstructionText { kMarkers, kPicker };
void ShowInstructions(InstructionText text);
void CloseInstructions();
bool InstructionsOpen();

// Windows of this part, for tests and for the window picker (null when not open).
HWND LeftMarkerWindow();
HWND RightMarkerWindow();
HWND RegionFrameWindow();
HWND FrameEdgeWindow(int index);  // 0 left, 1 right, 2 top, 3 bottom
HWND InstructionsWindow();
