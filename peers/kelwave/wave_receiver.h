// What the KelWave receiver does with each packet (pure core): the first format packet starts
// the WAV file, data in that format is appended, and everything is counted: packets, bytes,
// data without a usable format, and gaps (audio arriving later than the audio before it can
// have lasted, so something in between was lost or held up).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "peers/common/byte_sink.h"
#include "protocol/names.h"

namespace kelwave {

struct Counts {
  uint64_t packets = 0, hellos = 0, formats = 0, dataPackets = 0, closed = 0;
  uint64_t dataBytes = 0;      // written into the file
  uint64_t droppedPackets = 0; // unreadable notices, data without a format or in another one
  uint64_t gaps = 0;
};

class WaveReceiver {
 public:
  explicit WaveReceiver(peers::ByteSink* file) : file_(file) {}

  // A packet read from the block; arrival in 100-ns units from any fixed start.
  void Packet(proto::PacketKind kind, const uint8_t* bytes, size_t size, int64_t arrival);
  void Dropped() { ++counts_.packets, ++counts_.droppedPackets; }
  // Rewrites the header with the final sizes; false when writing failed at any point.
  bool Finish();

  const Counts& counts() const { return counts_; }
  const std::vector<uint8_t>& format() const { return format_; }
  // "name value" lines of the counts and the format, for tests to read.
  std::string Report() const;

  // Audio this much later than its place after the audio before it counts as a gap.
  static constexpr int64_t kGapLateness = 3000000;  // 300 ms

 private:
  peers::ByteSink* file_;
  Counts counts_;
  std::vector<uint8_t> format_;  // of the file; empty until the first usable format packet
  std::vector<uint8_t> latest_;  // the latest format packet
  uint32_t fmtBytes_ = 0;
  uint32_t bytesPerSecond_ = 0;
  bool started_ = false;
  bool ok_ = true;
  int64_t clockStart_ = 0;       // arrival time that audio position 0 maps to
  uint64_t clockBytes_ = 0;      // audio since clockStart_
};

}  // namespace kelwave
