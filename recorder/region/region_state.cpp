#include "recorder/region/region_state.h"

CaptureRegion g_region;
bool g_fullScreen = false;
