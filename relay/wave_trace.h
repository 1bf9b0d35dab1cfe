// One trace of the wave meter strip and the strip's geometry: the values a fed data record
// gives, the grid lines and the points of each trace's line. Pure: no <windows.h>.
#pragma once
#include <cstdint>
#include <vector>

#include "protocol/hook_record.h"

namespace relay {

struct WaveTrace {
  int32_t id = 0;
  uint8_t format[18] = {};     // the format of the latest data fed
  std::vector<float> values;   // one per sample frame of the latest data: the channels' mean
  uint32_t colour = 0;         // COLORREF, 0x00BBGGRR
  int32_t step = 1;            // every step-th value is drawn
};

// Feeds a trace with one data record. False when the data cannot be drawn: no data, a format
// other than 8- or 16-bit PCM, no channels or no block alignment; the caller then drops the
// trace. A record shorter than one block leaves the trace without values.
bool FeedTrace(WaveTrace* trace, const uint8_t* format18, const uint8_t* data, uint32_t bytes,
               int32_t step);

struct MeterPoint {
  int x, y;
};

// The zero line's y and the ten grid lines' y (five below it, then five above) for a client
// height.
int CentreLineY(int height);
std::vector<int> GridLinesY(int height);

// The points of a trace's line: every step-th value from the first, spread over the width,
// 16-bit values around the centre line and 8-bit values around 128. A trace with one value
// sits at the left edge.
std::vector<MeterPoint> TracePoints(const WaveTrace& trace, int width, int height);

}  // namespace relay
