#include "recorder/settings/video_acceleration.h"

#include "ui/handles.h"

namespace {

struct VideoSetting {
  const char* name;
  DWORD accelerationOff;  // `Video Accel` = 1
  DWORD otherwise;
};

// Written in this order.
const VideoSetting kVideoSettings[] = {
    {"DontUseFrameInterpolation", 1, 0},
    {"DVDUsePowerMngmnt", 1, 1},
    {"DVDUseSWDecoder", 0, 1},
    {"DVDUseVMR", 0, 1},
    {"DVDUseVMRFSMS", 0, 1},
    {"DVDUseVMROverlay", 0, 1},
    {"EnableDXVA_WMV", 0, 0},
    {"IgnoreAVSync", 0, 0},
    {"PerformanceSettings", 1, 2},
    {"UseFullScrMS", 1, 0},
    {"UseRGB", 0, 1},
    {"UseUseRendererPri", 1, 1},
    {"UseVMR", 1, 1},
    {"UseVMRFullScreenCntr", 1, 1},
    {"UseVMROverlay", 0, 1},
    {"UseYUV", 1, 1},
};

}  // namespace

long ApplyVideoAcceleration(int32_t videoAccel) {
  RegKey key;
  // Only the player's own key: it is not created when the player has never stored its settings.
  LONG result = RegOpenKeyExA(HKEY_CURRENT_USER, kMediaPlayerVideoSettingsKey, 0, KEY_ALL_ACCESS,
                              key.out());
  if (result != ERROR_SUCCESS) return result;
  for (const VideoSetting& v : kVideoSettings) {
    const DWORD value = videoAccel != 0 ? v.accelerationOff : v.otherwise;  // a flag: any non-zero is on
    result = RegSetValueExA(key.get(), v.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                            sizeof value);
  }
  return result;
}
