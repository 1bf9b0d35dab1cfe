/*
 * Reads and writes the single audio record at the start of the shared hook block with byte-by-byte
 * little-endian access, so the layout does not depend on struct packing or host byte order.
 * ReadHookRecord decodes the fixed fields, then derives where the length field and the data lie
 * from the format's extra-byte count, and rejects a record whose parts reach past kHookRecordEnd.
 * The view it returns points into the caller's block and is only valid while that block is.
 * FormatBytes and SourceName copy out of such a view. WriteHookRecord makes the same bounds checks
 * before it touches the block, then writes the fields at the offsets ReadHookRecord reads.
 */
#include "protocol/hook_record.h"

#include <cstring>

#include "protocol/names.h"

namespace proto {

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

WaveFormatFields ReadWaveFormatFields(const uint8_t* f) {
  WaveFormatFields w;
  w.formatTag = Get16(f);
  w.channels = Get16(f + 2);
  w.samplesPerSec = Get32(f + 4);
  w.avgBytesPerSec = Get32(f + 8);
  w.blockAlign = Get16(f + 12);
  w.bitsPerSample = Get16(f + 14);
  w.cbSize = Get16(f + 16);
  return w;
}

namespace {
constexpr uint32_t kLengthFieldBytes = 4;
}  // namespace

uint32_t MaxHookDataLength(uint32_t extraBytes) {
  const uint32_t fixed = kHookFormatExtra + kLengthFieldBytes;  // 1074
  // Returns 0 rather than wrapping when the extra bytes leave no room; e.g. 0 extra bytes give
  // 65522 - 1074 = 64448 data bytes.
  if (extraBytes > kHookRecordEnd - fixed) return 0;
  return kHookRecordEnd - fixed - extraBytes;
}

bool ReadHookRecord(const uint8_t* block, size_t blockSize, HookRecordView* out) {
  if (!block || blockSize < kHookBlockSize) return false;
  HookRecordView r;
  r.ownerId = Get32(block + kHookOwnerId);
  r.sourceName = block + kHookSourceName;
  r.streamId = Get32(block + kHookStreamId);
  r.type = Get32(block + kHookRecordType);
  r.format = block + kHookWaveFormat;
  r.formatFields = ReadWaveFormatFields(r.format);
  // Every bound below is a sum of numbers under 2^17 compared in 32 bits: nothing overflows.
  r.extraBytes = r.IsPcm() ? 0 : r.formatFields.cbSize;
  // For PCM the length field sits right at 1070 whatever cbSize says; a non-PCM format with cbSize
  // 22 puts it at 1092 and the data at 1096.
  const uint32_t lengthAt = kHookFormatExtra + r.extraBytes;
  if (lengthAt + kLengthFieldBytes > kHookRecordEnd) return false;
  r.extra = r.extraBytes ? block + kHookFormatExtra : nullptr;
  r.dataLength = Get32(block + lengthAt);
  const uint32_t dataAt = lengthAt + kLengthFieldBytes;
  // Written as remaining room rather than a sum, so a huge dataLength cannot wrap; dataAt is at
  // most kHookRecordEnd here, so the subtraction cannot go below zero.
  if (r.dataLength > kHookRecordEnd - dataAt) return false;
  r.data = r.dataLength ? block + dataAt : nullptr;
  *out = r;
  return true;
}

std::vector<uint8_t> FormatBytes(const HookRecordView& record) {
  std::vector<uint8_t> bytes(kHookWaveFormatBytes + record.extraBytes);
  std::memcpy(bytes.data(), record.format, kHookWaveFormatBytes);
  // The copy's cbSize is 0 even when the block holds another value at offset 16.
  if (record.IsPcm())
    Put16(bytes.data() + 16, 0);
  else if (record.extraBytes)
    std::memcpy(bytes.data() + kHookWaveFormatBytes, record.extra, record.extraBytes);
  return bytes;
}

std::vector<uint16_t> SourceName(const HookRecordView& record) {
  std::vector<uint16_t> name;
  // Stops one unit short of the field's end, so at most 519 code units come back even when no
  // terminator was written.
  for (uint32_t i = 0; i + 2 < kHookSourceNameBytes; i += 2) {  // room for the terminator
    const uint16_t c = Get16(record.sourceName + i);
    if (c == 0) break;
    name.push_back(c);
  }
  return name;
}

bool WriteHookRecord(uint8_t* block, size_t blockSize, const HookRecordSpec& spec) {
  if (!block || blockSize < kHookBlockSize || !spec.format) return false;
  const WaveFormatFields fields = ReadWaveFormatFields(spec.format);
  const uint32_t extra = fields.formatTag == kWaveFormatPcm ? 0 : fields.cbSize;
  if (extra > kHookRecordEnd - kHookFormatExtra - kLengthFieldBytes) return false;
  if (spec.dataLength > MaxHookDataLength(extra)) return false;
  if (spec.dataLength && !spec.data) return false;
  Put32(block + kHookOwnerId, spec.ownerId);
  // Zeroed first, so a shorter name leaves none of the previous one behind and always ends in a
  // terminator.
  std::memset(block + kHookSourceName, 0, kHookSourceNameBytes);
  for (uint32_t i = 0; spec.sourceName && spec.sourceName[i] && (i + 1) * 2 < kHookSourceNameBytes; ++i)
    Put16(block + kHookSourceName + 2 * i, spec.sourceName[i]);
  Put32(block + kHookStreamId, spec.streamId);
  // Kind in the high half, typeLow in the low half; e.g. kind 2 and typeLow 5 give 0x00020005.
  Put32(block + kHookRecordType, (spec.kind << 16) | spec.typeLow);
  // Reads the 18 format bytes plus, for non-PCM, the cbSize extra bytes the caller must supply
  // after them.
  std::memcpy(block + kHookWaveFormat, spec.format, kHookWaveFormatBytes + extra);
  Put32(block + kHookFormatExtra + extra, spec.dataLength);
  if (spec.dataLength)
    std::memcpy(block + kHookFormatExtra + extra + kLengthFieldBytes, spec.data, spec.dataLength);
  return true;
}

}  // namespace proto
