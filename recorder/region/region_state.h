// The process-wide capture region and full-screen flag.
#pragma once
#include "recorder/engine/capture_region.h"

extern CaptureRegion g_region;
extern bool g_fullScreen;
