// The hook record: the one audio record the hook library leaves at the start of the hook block
// (layout in names.h). Read by the relay program, written by the hook library and the tests'
// block driver. Pure: no <windows.h>; every offset is checked against the record area before
// anything is read behind it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace proto {

constexpr uint16_t kWaveFormatPcm = 1;

// The fields of the 18-byte WAVEFORMATEX the record carries.
struct WaveFormatFields {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  uint16_t cbSize = 0;
};
WaveFormatFields ReadWaveFormatFields(const uint8_t* format18);

struct HookRecordView {
  uint32_t ownerId = 0;
  const uint8_t* sourceName = nullptr;  // kHookSourceNameBytes of UTF-16LE, maybe unterminated
  uint32_t streamId = 0;
  uint32_t type = 0;
  const uint8_t* format = nullptr;      // the WAVEFORMATEX as written (18 bytes)
  WaveFormatFields formatFields;
  const uint8_t* extra = nullptr;       // format extra bytes (non-PCM only)
  uint32_t extraBytes = 0;              // cbSize for non-PCM formats, 0 for PCM
  const uint8_t* data = nullptr;        // nullptr when dataLength is 0
  uint32_t dataLength = 0;

  uint32_t Kind() const { return type >> 16; }
  bool IsPcm() const { return formatFields.formatTag == kWaveFormatPcm; }
};

// Reads the record at the start of a hook block of blockSize bytes. False when the block is
// smaller than the hook block, or the record's extra bytes, length field and data do not all
// lie below offset kHookRecordEnd.
bool ReadHookRecord(const uint8_t* block, size_t blockSize, HookRecordView* out);

// The format as the relay program writes it into its WAV files and sends it to the receiver:
// for PCM the 18 bytes with cbSize 0 (a PCM record's cbSize says nothing about what follows
// it), otherwise the 18 bytes and the cbSize extra bytes.
std::vector<uint8_t> FormatBytes(const HookRecordView& record);

// The source name as UTF-16 code units, up to its terminator or the end of its field.
std::vector<uint16_t> SourceName(const HookRecordView& record);

// What a hook library writes for one record.
struct HookRecordSpec {
  uint32_t ownerId = 0;
  const uint16_t* sourceName = nullptr;  // NUL-terminated; cut to fit its field
  uint32_t streamId = 0;
  uint32_t kind = 0;                     // the high 16 bits of the record type
  uint16_t typeLow = 0;                  // the low 16 bits (not interpreted by the relay)
  const uint8_t* format = nullptr;       // 18 bytes; for non-PCM followed by cbSize extra bytes
  const uint8_t* data = nullptr;
  uint32_t dataLength = 0;
};
// The largest data length a record with this many format extra bytes can carry.
uint32_t MaxHookDataLength(uint32_t extraBytes);
// Writes the record at the start of the block (at least kHookBlockSize bytes). False, and the
// block untouched, when it does not fit or the block is too small.
bool WriteHookRecord(uint8_t* block, size_t blockSize, const HookRecordSpec& spec);

// Little-endian field access for blocks that cross processes.
uint16_t Get16(const uint8_t* p);
uint32_t Get32(const uint8_t* p);
void Put16(uint8_t* p, uint16_t v);
void Put32(uint8_t* p, uint32_t v);

}  // namespace proto
