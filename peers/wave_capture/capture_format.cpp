/*
 * Holds the PCM arithmetic of a wave capture source. It builds and checks formats, turns buffer
 * suggestions and downstream requests into a buffer plan, sizes device buffers, and converts
 * between bytes and 100 ns times (kSecond units per second). ArrivalTimeline stamps each captured
 * buffer from its arrival time. Its state carries over between calls to Next: a buffer continues
 * where the last one stopped unless it came too late or a restart was requested.
 */
#include "peers/wave_capture/capture_format.h"

#include <algorithm>

namespace wavecap {

namespace {
constexpr int64_t kSecond = 10000000;
constexpr int32_t kMaxBufferBytes = 8 * 1024 * 1024;
constexpr int32_t kMaxAlignOrPrefix = 4096;
constexpr int32_t kDefaultCount = 8;
constexpr int32_t kDefaultMillis = 100;

bool PowerOfTwo(int32_t v) { return v > 0 && (v & (v - 1)) == 0; }
}  // namespace

// For 2 channels, 44100 Hz and 16 bits: block_align is 4 and avg_bytes is 176400.
PcmFormat MakePcm(uint16_t channels, uint32_t rate, uint16_t bits) {
  PcmFormat f;
  f.tag = kTagPcm;
  f.channels = channels;
  f.rate = rate;
  f.bits = bits;
  f.block_align = static_cast<uint16_t>(channels * bits / 8);
  f.avg_bytes = rate * f.block_align;
  return f;
}

// Checks run in order, and only the first mismatch is reported.
PcmCheck CheckPcm(const PcmFormat& f) {
  if (f.tag != kTagPcm) return PcmCheck::kNotPcm;
  if (f.channels < 1 || f.channels > 2) return PcmCheck::kChannels;
  if (f.bits != 8 && f.bits != 16) return PcmCheck::kBits;
  if (f.rate < kMinRate || f.rate > kMaxRate) return PcmCheck::kRate;
  if (f.block_align != f.channels * f.bits / 8) return PcmCheck::kBlockAlign;
  if (f.avg_bytes != static_cast<uint64_t>(f.rate) * f.block_align) return PcmCheck::kAvgBytes;
  return PcmCheck::kOk;
}

const char* Describe(PcmCheck check) {
  switch (check) {
    case PcmCheck::kOk: return "consistent PCM";
    case PcmCheck::kNotPcm: return "not PCM";
    case PcmCheck::kChannels: return "channels must be 1 or 2";
    case PcmCheck::kBits: return "bits per sample must be 8 or 16";
    case PcmCheck::kRate: return "sample rate must be 8000 to 48000";
    case PcmCheck::kBlockAlign: return "block align is not channels x bits / 8";
    case PcmCheck::kAvgBytes: return "average bytes per second is not rate x block align";
  }
  return "unknown";
}

// -1 in a field means "no suggestion"; any other value must lie in its range.
bool SuggestionValid(const Buffers& s) {
  if (s.count != -1 && (s.count < 1 || s.count > 256)) return false;
  if (s.size != -1 && (s.size < 1 || s.size > kMaxBufferBytes)) return false;
  if (s.align != -1 && (!PowerOfTwo(s.align) || s.align > kMaxAlignOrPrefix)) return false;
  if (s.prefix != -1 && (s.prefix < 0 || s.prefix > kMaxAlignOrPrefix)) return false;
  return true;
}

// A positive suggested field wins (a prefix of 0 counts too). Otherwise the larger of the default
// and the downstream request is taken. At 176400 bytes/s, 100 ms gives 17640, capped at 8 MiB,
// rounded down to whole blocks and never below one block.
Buffers PlanBuffers(const Buffers& suggested, const PcmFormat& f, const Buffers& downstream) {
  const int32_t block = f.block_align > 0 ? f.block_align : 1;
  Buffers plan;
  plan.count = suggested.count > 0 ? suggested.count : std::max(kDefaultCount, downstream.count);
  int64_t size = suggested.size > 0
                     ? suggested.size
                     : std::max<int64_t>(static_cast<int64_t>(f.avg_bytes) * kDefaultMillis / 1000,
                                         downstream.size);
  size = std::min<int64_t>(size, kMaxBufferBytes);
  size -= size % block;
  plan.size = static_cast<int32_t>(std::max<int64_t>(size, block));
  plan.align = suggested.align > 0 ? suggested.align : std::max(1, downstream.align);
  plan.prefix = suggested.prefix >= 0 ? suggested.prefix : std::max(0, downstream.prefix);
  return plan;
}

int DeviceBufferCount(int32_t size, const PcmFormat& f) {
  if (size <= 0) return 4;
  // This is one second of audio divided by the buffer size, rounded up and clamped to 4 to 64. For
  // example, 176400 / 17640 gives 10.
  int64_t n = (static_cast<int64_t>(f.avg_bytes) + size - 1) / size;
  return static_cast<int>(std::min<int64_t>(64, std::max<int64_t>(4, n)));
}

int64_t Duration(uint64_t bytes, const PcmFormat& f) {
  if (f.avg_bytes == 0) return 0;
  // Whole seconds and the remainder are converted apart, so the bytes are never multiplied by
  // kSecond. For example, 264600 bytes at 176400 bytes/s give 10000000 + 88200 × 10000000 / 176400
  // = 15000000.
  return static_cast<int64_t>(bytes / f.avg_bytes) * kSecond +
         static_cast<int64_t>(bytes % f.avg_bytes) * kSecond / f.avg_bytes;
}

// Arrival jitters only late, and the device hands over audio a little after it recorded it.
constexpr int64_t kAheadAllowed = 5 * 10000;  // 5 ms

// The first buffer starts at its recording time: unknown or too-late values become arrival minus
// duration. Audio before time 0 is cut, rounded up to whole quanta, and a buffer that lies wholly
// before 0 comes back empty. A late buffer or a restart starts a discontinuity, but never before
// next_, so spans never overlap.
ArrivalTimeline::Span ArrivalTimeline::Next(int64_t arrival, int64_t duration, int64_t began) {
  // It cannot have ended after it arrived.
  const int64_t latest = arrival - duration;
  if (began == kUnknown || began > latest) began = latest;
  Span span;
  span.cut = 0;
  if (!started_) {
    span.start = began;
    span.discontinuity = true;
    if (span.start < 0) {
      span.cut = std::min(Whole(-span.start), duration);
      span.start += span.cut;
    }
    if (span.cut == duration) return {0, 0, true, duration};  // all before the start
  } else if (restart_ || latest > next_ + tolerance_) {
    span.start = std::max(restart_ ? began : latest, next_);
    span.discontinuity = true;
  } else {
    span.start = next_;
    span.discontinuity = false;
    // Audio cannot end after it arrived: laid end to end, it has when the device's clock runs
    // faster than the graph's. A little is left out of each buffer while that lasts (never
    // more than 1 %), so the sound stays with the picture through a long recording.
    const int64_t ahead = next_ + duration - arrival;
    // For example, next_ 10000000, duration 1000000 and arrival 10900000 give ahead 100000. The
    // cut is the smaller of Whole(50000) and Whole(10000).
    if (ahead > kAheadAllowed) span.cut = std::min(Whole(ahead - kAheadAllowed), Whole(duration / 100));
  }
  started_ = true;
  restart_ = false;
  span.stop = span.start + duration - span.cut;
  next_ = span.stop;
  return span;
}

// Rounds a non-negative time up to the next multiple of quantum_; exact multiples stay unchanged.
int64_t ArrivalTimeline::Whole(int64_t time) const {
  return (time + quantum_ - 1) / quantum_ * quantum_;
}

// Converts a duration to whole blocks, rounded up. One 100 ns unit at 44100 blocks/s gives (44100
// + 9999999) / 10000000 = 1 block.
uint64_t BytesCovering(int64_t duration, const PcmFormat& f) {
  if (duration <= 0 || f.block_align == 0) return 0;
  const uint64_t d = static_cast<uint64_t>(duration);
  const uint64_t blocks_per_second = f.avg_bytes / f.block_align;
  const uint64_t blocks = (d / kSecond) * blocks_per_second +
                          ((d % kSecond) * blocks_per_second + kSecond - 1) / kSecond;
  return blocks * f.block_align;
}

}  // namespace wavecap
