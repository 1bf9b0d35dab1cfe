// Services of the corner markers and the region frame; each does nothing while its windows do
// not exist.
#pragma once

// Closes the region frame window, committing the marker rectangle, when it is open.
void CloseRegionFrame();
// Moves the corner markers back onto the panel.
void ParkCornerMarkers();
