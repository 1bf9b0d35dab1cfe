#include "recorder/region/region_services.h"

// The marker and frame windows are not part of the program yet: nothing is open to close.
void CloseRegionFrame() {}
void ParkCornerMarkers() {}
