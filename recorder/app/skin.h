// The skin: bitmap resources of the panel, loaded once and kept for the program's life.
#pragma once
#include "ui/win.h"

enum class SkinImage {
  kBase,
  kShowMarkers,
  kHome,
  kGetWindow,
  kGetWindowOn,
  kSettings,
  kSettingsOn,
  kRecord,
  kRecordOn,
  kStop,
  kStopOn,
  kPlay1,
  kPlay1On,
  kPause,
  kRestart,
  kView,
  kViewOn,
  kHelp,
  kHelpOn,
  kMinimize,
  kMinimizeOn,
  kExit,
  kExitOn,
  kCount
};

// Loads every bitmap the first time; false when one of them is missing.
bool LoadSkin();
// The loaded bitmap (null before LoadSkin or when missing).
HBITMAP SkinBitmap(SkinImage image);
// Resource name of an image, e.g. "GET_WINDOW_ON".
const char* SkinName(SkinImage image);
