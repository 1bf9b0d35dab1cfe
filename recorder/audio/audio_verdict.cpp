/*
 * Turns the meter's level reports into one verdict. The counter steps through ten noise reports
 * and then jumps to 14. From there each report is compared with the noise plus kVerdictMargin
 * until one is louder or the 76th passes, and the counter then stays at 91.
 */
#include "recorder/audio/audio_verdict.h"

#include "protocol/names.h"

namespace audio {

namespace {
constexpr int kNoiseDone = 11;      // the report that closes the noise measurement
constexpr int kFirstCompared = 14;
constexpr int kLastCompared = 90;
constexpr int kDecided = 91;

// The mean level of the reports that had one, in dB; silence when none had.
int NoiseLevel(int64_t sum, int count) {
  if (count == 0) return -proto::kLevelOffset;
  // The sums hold raw offset values, so left reports of 30 and 40 give 70/2 = 35 and a noise level
  // of 35 - 88 = -53 dB; a compared report then needs more than -33 dB.
  return static_cast<int>(sum / count) - proto::kLevelOffset;
}
}  // namespace

void StartVerdict(VerdictState& s) {
  s = VerdictState();
  s.running = true;
}

void EndVerdict(VerdictState& s) { s.running = false; }

VerdictStep FeedVerdict(VerdictState& s, int left, int right) {
  VerdictStep step;
  if (!s.running) return step;
  step.left = left - proto::kLevelOffset;
  step.right = right - proto::kLevelOffset;
  if (s.counter >= kFirstCompared && s.counter <= kLastCompared) {
    ++s.counter;
    if (step.left > s.noiseLeft + kVerdictMargin || step.right > s.noiseRight + kVerdictMargin) {
      s.counter = kDecided;
      step.verdict = Verdict::kRecordingOk;
    } else if (s.counter == kLastCompared) {
      s.counter = kDecided;
      step.verdict = Verdict::kNotAvailable;
    }
    return step;
  }
  if (s.counter < kNoiseDone) {
    ++s.counter;
    // The tenth report only closes the measurement; its levels are not summed.
    if (s.counter == kNoiseDone) {
      s.noiseLeft = NoiseLevel(s.sumLeft, s.countLeft);
      s.noiseRight = NoiseLevel(s.sumRight, s.countRight);
      s.counter = kFirstCompared;
    } else {
      if (left > 0) s.sumLeft += left, ++s.countLeft;
      if (right > 0) s.sumRight += right, ++s.countRight;
    }
  }
  return step;
}

}  // namespace audio
