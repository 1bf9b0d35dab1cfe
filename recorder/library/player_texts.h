// The built-in player's texts and slider arithmetic: time texts, the knob's place for a playback
// position and the position a knob place seeks to. Pure: no Windows API.
#pragma once
#include <cstdint>
#include <string>

constexpr int64_t kUnitsPerSecond = 10000000;  // DirectShow reference time: 100-ns units

// Whole seconds as "mm:ss", or "hh:mm:ss" when there are hours; every part at least two digits.
std::string ClockText(int64_t seconds);
// "00:00 / total" (or "00:00:00 / total" for a file of an hour or more) right after rendering.
std::string StartTimeText(int64_t durationUnits);
// The position against the total; the position shows hours only when it has them.
std::string TimeText(int64_t positionSeconds, const std::string& totalText);

// Slider geometry of a client w pixels wide: the margin m, the track from 2m to w - 2m.
constexpr int kSliderMargin = 5;

// The knob's x for a position, in floating point and clamped to the span m .. w - m, so a file
// shorter than a second or of unknown length (duration 0 or less) never divides by zero.
int KnobXForPosition(int64_t positionUnits, int64_t durationUnits, int clientWidth);
// Where a knob dragged to x seeks: the whole percentage of the track (0 to 100) and the position
// that is that share of the duration (inside the file; 0 for an unknown duration).
int SeekPercentForKnobX(int x, int clientWidth);
int64_t SeekPositionForPercent(int percent, int64_t durationUnits);
