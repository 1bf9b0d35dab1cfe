// The wave output volume word and the volume slider's position 0..100 (pure core). The word
// holds the left channel in its low and the right in its high 16 bits.
#pragma once
#include <cstdint>

namespace audio {

// The louder channel, rounded to the nearest position, so that a position set reads back as
// itself.
int SliderFromVolume(uint32_t volume);
// Both channels at the position's share of 65535 (positions outside 0..100 taken as the ends).
uint32_t VolumeFromSlider(int position);

}  // namespace audio
