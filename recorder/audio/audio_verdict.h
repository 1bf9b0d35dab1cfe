// The audio test's verdict from the level meter's reports (pure core). Each device test starts
// it afresh: the first reports measure the noise level of each channel, the following ones are
// compared against it, and one verdict ends it.
#pragma once
#include <cstdint>

namespace audio {

enum class Verdict { kNone, kRecordingOk, kNotAvailable };

struct VerdictState {
  bool running = false;  // between the start of a device test and its end
  int counter = 1;       // the report counter: 1..10 noise, 14..90 compared, 91 decided
  int64_t sumLeft = 0, sumRight = 0;
  int countLeft = 0, countRight = 0;
  int noiseLeft = 0, noiseRight = 0;  // dB relative to full scale once measured
};

// What a report decided, with the report's levels in dB (the offset of 88 taken off).
struct VerdictStep {
  Verdict verdict = Verdict::kNone;
  int left = 0, right = 0;
};

// How much louder than the noise a report must be to count as recorded sound, in dB.
constexpr int kVerdictMargin = 20;

void StartVerdict(VerdictState& s);
void EndVerdict(VerdictState& s);
// One level report (values offset by 88; 0 or less is no level). Does nothing while no test
// runs. The noise level of a channel is the mean of its first nine reports, leaving out those
// without a level (silence when none had one); after 76 compared reports without a louder one
// the verdict is kNotAvailable.
VerdictStep FeedVerdict(VerdictState& s, int left, int right);

}  // namespace audio
