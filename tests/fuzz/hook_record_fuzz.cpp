// Any bytes as the record head of a hook block (stream id, type, format, extra bytes, length
// and data from offset 1044): a record the reader accepts lies wholly inside the record area,
// and what the relay program derives from it (the format it sends, the source name, the meter
// trace) stays inside it too.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "protocol/hook_record.h"
#include "protocol/names.h"
#include "relay/wave_trace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> block(proto::kHookBlockSize, 0xA5);
  const size_t room = proto::kHookBlockSize - proto::kHookStreamId;
  std::memcpy(block.data() + proto::kHookStreamId, data, size < room ? size : room);
  proto::HookRecordView r;
  if (!proto::ReadHookRecord(block.data(), block.size(), &r)) return 0;
  const uint8_t* end = block.data() + proto::kHookRecordEnd;
  if (r.data && r.data + r.dataLength > end) __builtin_trap();
  if (!r.data && r.dataLength) __builtin_trap();
  if (r.extra && r.extra + r.extraBytes > end) __builtin_trap();
  if (proto::FormatBytes(r).size() != 18u + r.extraBytes) __builtin_trap();
  if (proto::SourceName(r).size() >= proto::kHookSourceNameBytes / 2) __builtin_trap();
  relay::WaveTrace trace;
  relay::FeedTrace(&trace, r.format, r.data, r.dataLength, 4);
  for (const relay::MeterPoint& p : relay::TracePoints(trace, 264, 20))
    if (p.x < 0 || p.x > 264) __builtin_trap();  // y may leave the strip: a block wider than its channels
  return 0;
}
