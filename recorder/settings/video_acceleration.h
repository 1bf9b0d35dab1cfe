// "Disable video acceleration": the system media player's video settings, which decide whether
// its window can be recorded at all (an accelerated video surface records as black).
#pragma once
#include <cstdint>

// Writes the sixteen values under HKCU\Software\Microsoft\MediaPlayer\Preferences\VideoSettings
// for the settings value `Video Accel` (on: acceleration off). Writes nothing when the key cannot
// be opened. The result of the last write, or the open's when it failed.
long ApplyVideoAcceleration(int32_t videoAccel);

constexpr char kMediaPlayerVideoSettingsKey[] =
    "Software\\Microsoft\\MediaPlayer\\Preferences\\VideoSettings";
