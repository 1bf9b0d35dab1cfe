/*
 * Loads the panel's skin bitmaps from the program's resources by name and returns them by
 * SkinImage. kNames and g_bitmaps are both indexed by the enum value, so their order must match
 * SkinImage.
 */
#include "recorder/app/skin.h"

#include "ui/app.h"

namespace {

const char* const kNames[int(SkinImage::kCount)] = {
    "BASE",      "SHOW_MARKERS", "HOME",     "GET_WINDOW", "GET_WINDOW_ON", "SETTINGS",
    "SETTINGS_ON", "RECORD",     "RECORD_ON", "STOP",      "STOP_ON",       "PLAY1",
    "PLAY1_ON",  "PAUSE",        "RESTART",  "VIEW",       "VIEW_ON",       "HELP",
    "HELP_ON",   "MINIMIZE",     "MINIMIZE_ON", "EXIT",    "EXIT_ON",
};

HBITMAP g_bitmaps[int(SkinImage::kCount)] = {};

}  // namespace

// Bitmaps already loaded are kept, so a repeated call retries only the missing ones. The result is
// true only when every image is loaded.
bool LoadSkin() {
  bool all = true;
  for (int i = 0; i < int(SkinImage::kCount); ++i) {
    if (!g_bitmaps[i]) g_bitmaps[i] = LoadBitmapA(AppInstance(), kNames[i]);
    all = all && g_bitmaps[i];
  }
  return all;
}

HBITMAP SkinBitmap(SkinImage image) { return g_bitmaps[int(image)]; }

const char* SkinName(SkinImage image) { return kNames[int(image)]; }
