/*
 * Converts between the packed two-channel volume word and slider positions.
 */
#include "recorder/audio/volume_scale.h"

namespace audio {

int SliderFromVolume(uint32_t volume) {
  const uint32_t left = volume & 0xFFFFu, right = volume >> 16;
  const uint32_t v = left > right ? left : right;
  // Adding 32767 rounds the result: position 50, written as 32767, reads back as (3276700 + 32767)
  // / 65535 = 50.
  return static_cast<int>((v * 100u + 32767u) / 65535u);
}

uint32_t VolumeFromSlider(int position) {
  uint32_t v = 0;
  if (position >= 100)
    v = 65535;
  else if (position > 0)
    v = static_cast<uint32_t>(static_cast<float>(position / 100.0f) * 65535.0f);
  return v | v << 16;
}

}  // namespace audio
