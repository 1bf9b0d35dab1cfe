/*
 * Keeps the capture region and frame rate as registry values under HKEY_LOCAL_MACHINE for the
 * screen-capture source. PrepareConfiguration creates the key with starting values when it cannot
 * be opened. WriteConfiguration snaps the region and stores all five values, and ReadConfiguration
 * loads them back into g_region and g_sourceFrameRate. SetFullScreen takes the desktop window's
 * rectangle as the region and writes it.
 */
#include "recorder/engine/capture_source_config.h"

#include "protocol/names.h"
#include "recorder/engine/recording_panel.h"
#include "recorder/region/region_services.h"
#include "recorder/region/region_state.h"
#include "ui/handles.h"
#include "ui/trace.h"

int32_t g_sourceFrameRate = 0;
HWND g_desktopWindow = nullptr;
RECT g_desktopRect = {};

namespace {

bool OpenKey(RegKey& key) {
  // KEY_ALL_ACCESS is asked for on reads as well, so reading also fails where writing to the key
  // is not permitted.
  return RegOpenKeyExA(HKEY_LOCAL_MACHINE, proto::kCaptureSourceKey, 0, KEY_ALL_ACCESS,
                       key.out()) == ERROR_SUCCESS;
}

LONG SetDword(HKEY key, const char* name, int32_t value) {
  // A negative coordinate is stored as its two's-complement bits, so -8 becomes 0xFFFFFFF8 and
  // reads back as -8 through int32_t.
  DWORD v = DWORD(value);
  return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
}

// A value that is not a 4-byte REG_DWORD is not decoded: the last number decoded before it (in
// this or an earlier read) stands in its place.
int32_t g_lastDecoded = 0;

bool QueryDword(HKEY key, const char* name, int32_t& out) {
  BYTE buffer[1000];
  DWORD type = 0, size = sizeof buffer;
  if (RegQueryValueExA(key, name, nullptr, &type, buffer, &size) != ERROR_SUCCESS) return false;
  if (type == REG_DWORD && size == 4) {
    DWORD v;
    memcpy(&v, buffer, 4);
    g_lastDecoded = int32_t(v);
  }
  out = g_lastDecoded;
  return true;
}

}  // namespace

int WriteConfiguration() {
  // Snapping first means the stored Right and Bottom already give widths in multiples of eight:
  // left 200 and right 605 become 200 and 600.
  SnapRegion(g_region);
  RegKey key;
  if (!OpenKey(key)) return 0;
  SetDword(key.get(), "Left", g_region.xLeft);
  SetDword(key.get(), "Right", g_region.xRight);
  SetDword(key.get(), "Top", g_region.yTop);
  SetDword(key.get(), "Bottom", g_region.yBottom);
  SetDword(key.get(), "FrameRate", g_sourceFrameRate);
  return 1;
}

int ReadConfiguration() {
  RegKey key;
  if (!OpenKey(key)) return 0;
  // Reading stops at the first missing value; the values read before it stay in g_region.
  if (!QueryDword(key.get(), "Left", g_region.xLeft) ||
      !QueryDword(key.get(), "Right", g_region.xRight) ||
      !QueryDword(key.get(), "Top", g_region.yTop) ||
      !QueryDword(key.get(), "Bottom", g_region.yBottom) ||
      !QueryDword(key.get(), "FrameRate", g_sourceFrameRate))
    return 0;
  Trace("\r\nxLeft=%d xRight=%d yTop=%d yBottom=%d frameRate=%d", int(g_region.xLeft),
        int(g_region.xRight), int(g_region.yTop), int(g_region.yBottom), int(g_sourceFrameRate));
  return 1;
}

int PrepareConfiguration() {
  {
    RegKey key;
    // An existing key keeps its values, and nothing in it is overwritten.
    if (OpenKey(key)) return 1;
  }
  RegKey key;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, proto::kCaptureSourceKeyCreate, 0, nullptr, 0,
                      KEY_ALL_ACCESS, nullptr, key.out(), nullptr) != ERROR_SUCCESS)
    return 0;
  const struct { const char* name; int32_t value; } initial[] = {
      {"Bottom", 600}, {"FrameRate", 30}, {"Left", 200}, {"Right", 600}, {"Top", 200}};
  for (const auto& v : initial)
    if (SetDword(key.get(), v.name, v.value) != ERROR_SUCCESS) return 0;
  return 1;
}

void SetFullScreen() {
  CloseRegionFrame();
  g_desktopWindow = GetDesktopWindow();
  GetWindowRect(g_desktopWindow, &g_desktopRect);
  g_region.xLeft = g_desktopRect.left;
  g_region.yTop = g_desktopRect.top;
  g_region.xRight = g_desktopRect.right;
  g_region.yBottom = g_desktopRect.bottom;
  g_fullScreen = true;
  WriteConfiguration();
  Trace("SetRegion: Full Screen");
  Panel().ShowStatus("SetRegion: Full Screen");
}
