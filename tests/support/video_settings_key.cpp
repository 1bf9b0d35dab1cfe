/*
 * Reads a fixed list of DWORD values under the media player's video settings key into a vector,
 * one entry per name in the list's order.
 */
#include "tests/support/video_settings_key.h"

#include "recorder/settings/video_acceleration.h"

std::vector<DWORD> StoredVideoSettings() {
  std::vector<DWORD> v;
  HKEY key;
  // RegOpenKeyExA returns nonzero on failure, so a missing key gives an empty vector.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kMediaPlayerVideoSettingsKey, 0, KEY_READ, &key)) return v;
  for (const char* name :
       {"DontUseFrameInterpolation", "DVDUsePowerMngmnt", "DVDUseSWDecoder", "DVDUseVMR",
        "DVDUseVMRFSMS", "DVDUseVMROverlay", "EnableDXVA_WMV", "IgnoreAVSync",
        "PerformanceSettings", "UseFullScrMS", "UseRGB", "UseUseRendererPri", "UseVMR",
        "UseVMRFullScreenCntr", "UseVMROverlay", "UseYUV"}) {
    // Presetting 99 and checking the type afterwards turns a missing value and a value of another
    // type alike into 99.
    DWORD value = 99, size = sizeof value, type = 0;
    RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    v.push_back(type == REG_DWORD ? value : 99);
  }
  RegCloseKey(key);
  return v;
}
