/*
 * Defines the shared region state; markers start parked, with no drag running.
 */
#include "recorder/region/region_state.h"

CaptureRegion g_region;
bool g_fullScreen = false;

PixelRect g_markerRect;
bool g_markersParked = true;
bool g_leftMoved = false;
bool g_rightMoved = false;
bool g_markerDrag = false;
PixelPoint g_dragGrab;
