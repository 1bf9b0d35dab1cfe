// What the wave capture device decides without Windows: which PCM formats it takes, how its
// buffers are sized from a suggestion, and how captured buffers are timed by their arrival.
// Pure: no <windows.h>.
#pragma once
#include <cstdint>

namespace wavecap {

// The fields of a WAVEFORMATEX that describe PCM.
struct PcmFormat {
  uint16_t tag = 1;
  uint16_t channels = 2;
  uint32_t rate = 44100;
  uint32_t avg_bytes = 176400;
  uint16_t block_align = 4;
  uint16_t bits = 16;
};

constexpr uint16_t kTagPcm = 1;
constexpr uint32_t kMinRate = 8000;
constexpr uint32_t kMaxRate = 48000;

// A consistent PCM format: channels, bits and rate in range, block align and average bytes
// per second derived from them.
PcmFormat MakePcm(uint16_t channels, uint32_t rate, uint16_t bits);

enum class PcmCheck { kOk, kNotPcm, kChannels, kBits, kRate, kBlockAlign, kAvgBytes };
// The first thing wrong with f, or kOk. 1 or 2 channels, 8 or 16 bits, kMinRate..kMaxRate,
// block align = channels * bits / 8, average bytes = rate * block align.
PcmCheck CheckPcm(const PcmFormat& f);
const char* Describe(PcmCheck check);

// Allocator properties; -1 in a suggestion leaves the value to the filter.
struct Buffers {
  int32_t count = -1, size = -1, align = -1, prefix = -1;
};

// A suggestion the filter can honour: each field -1 or sensible (count 1..256, size up to
// 8 MB, align a power of two up to 4096, prefix 0..4096).
bool SuggestionValid(const Buffers& suggested);

// The allocator properties for format f: the suggestion where it gives a value; otherwise
// 8 buffers of about 100 ms, the downstream pin's alignment and prefix. Sizes are whole
// blocks (at least one).
Buffers PlanBuffers(const Buffers& suggested, const PcmFormat& f, const Buffers& downstream);

// How many device buffers of size bytes cover at least a second of audio (4..64).
int DeviceBufferCount(int32_t size, const PcmFormat& f);

// Duration in 100-ns units of bytes of audio.
int64_t Duration(uint64_t bytes, const PcmFormat& f);

// Times captured buffers by when they arrive. A buffer of duration d that arrives at stream
// time t began at t - d, or earlier when the caller knows better (of buffers handed over
// together, all but the newest were recorded earlier). Buffers follow one another without gaps
// while their arrival stays within the tolerance of that; a later arrival (audio lost, or the
// device fell behind) starts the timeline again at its own time, flagged as a discontinuity.
// Times never go backwards. Audio recorded before stream time 0 (the device starts before the
// graph runs) is cut off the front, so the first buffer kept starts in step with the video; so
// is a little of each buffer (at most 1 %) while buffers end after they arrived (a device
// clock faster than the graph's), so the sound does not drift ahead.
class ArrivalTimeline {
 public:
  // quantum: the duration of one block of the format; what is left out is whole blocks, so
  // the times stay with the bytes that remain.
  explicit ArrivalTimeline(int64_t tolerance, int64_t quantum = 1)
      : tolerance_(tolerance), quantum_(quantum > 0 ? quantum : 1) {}
  struct Span {
    int64_t start, stop;
    bool discontinuity;
    int64_t cut;  // leave out this much from the buffer's front
  };
  static constexpr int64_t kUnknown = INT64_MIN;
  // began: when the caller puts the buffer's start, or kUnknown. A buffer cut whole
  // (cut >= duration) is not on the timeline.
  Span Next(int64_t arrival, int64_t duration, int64_t began = kUnknown);
  // A buffer that follows on from the last one whatever its arrival (the last audio recorded
  // before the graph paused, handed over once it no longer runs).
  Span Follow(int64_t duration) {
    const Span span = {next_, next_ + duration, false, 0};
    next_ = span.stop;
    return span;
  }
  // The next buffer starts the timeline again (after a pause or a buffer not delivered).
  void Restart() { restart_ = true; }

 private:
  int64_t Whole(int64_t time) const;  // rounded up to whole quanta

  int64_t tolerance_;
  int64_t quantum_;
  bool started_ = false;
  bool restart_ = false;
  int64_t next_ = 0;
};

// Whole blocks of f covering at least duration (100-ns units; 0 for none).
uint64_t BytesCovering(int64_t duration, const PcmFormat& f);

}  // namespace wavecap
