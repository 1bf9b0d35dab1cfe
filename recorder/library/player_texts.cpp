/*
 * Formats player times and maps playback positions (100-ns units) to knob x and knob x to seek
 * percentages. Each function clamps its inputs, so a zero duration or a narrow client gives fixed
 * results.
 */
#include "recorder/library/player_texts.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string TwoDigits(int64_t v) {
  char text[32];
  std::snprintf(text, sizeof text, "%02lld", static_cast<long long>(v));
  return text;
}

}  // namespace

std::string ClockText(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  const int64_t hours = seconds / 3600;
  const std::string ms = TwoDigits(seconds / 60 % 60) + ":" + TwoDigits(seconds % 60);
  // Hours appear only when nonzero: 3725 seconds gives "01:02:05", and 125 seconds gives "02:05".
  return hours ? TwoDigits(hours) + ":" + ms : ms;
}

std::string StartTimeText(int64_t durationUnits) {
  const int64_t seconds = durationUnits > 0 ? durationUnits / kUnitsPerSecond : 0;
  return std::string(seconds >= 3600 ? "00:00:00 / " : "00:00 / ") + ClockText(seconds);
}

std::string TimeText(int64_t positionSeconds, const std::string& totalText) {
  return ClockText(positionSeconds) + " / " + totalText;
}

int KnobXForPosition(int64_t positionUnits, int64_t durationUnits, int clientWidth) {
  const int m = kSliderMargin;
  const int track = clientWidth - 2 * m;
  if (track <= 0) return m;
  if (durationUnits <= 0) return m;
  const double share = std::clamp(double(positionUnits) / double(durationUnits), 0.0, 1.0);
  const int x = static_cast<int>(share * track);
  return std::clamp(x, m, clientWidth - m);
}

int SeekPercentForKnobX(int x, int clientWidth) {
  const int track = clientWidth - 2 * kSliderMargin;
  if (track <= 0) return 0;
  // With w 110 the track is 100, so x 46 gives (46 + 4) * 100 / 100 = 50 percent.
  const int percent = static_cast<int>(double(x + 4) * 100.0 / track);
  return std::clamp(percent, 0, 100);
}

int64_t SeekPositionForPercent(int percent, int64_t durationUnits) {
  if (durationUnits <= 0) return 0;
  // Example: duration 1005 at 50 percent gives 10 * 50 + 5 * 50 / 100 = 500 + 2 = 502.
  percent = std::clamp(percent, 0, 100);
  // Split so that a long file's position does not overflow on the way.
  return durationUnits / 100 * percent + durationUnits % 100 * percent / 100;
}
