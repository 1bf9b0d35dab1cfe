#include "peers/asf_writer/asf_mux.h"

#include <algorithm>
#include <cstring>

#include "peers/common/asf_guids.h"

namespace {

using namespace asf;

constexpr uint32_t kPacketHeaderSize = 14;   // EC 3, flags 2, padding 2, send 4, duration 2, count 1
constexpr uint32_t kPayloadHeaderSize = 17;  // number, object, offset 4, rep 1 + 8, length 2
constexpr int kMaxPayloads = 63;
constexpr uint64_t kIndexInterval = 10000000;  // one entry per second
// A day of entries at most: longer files (or a damaged time stamp days ahead) get a coarser
// interval, so the index never costs more than half a megabyte.
constexpr uint64_t kMaxIndexEntries = 86400;
constexpr uint32_t kFilePropertiesSize = 104;
constexpr uint32_t kStreamPropertiesFixed = 78;
constexpr uint32_t kExtendedStreamPropertiesSize = 88;
constexpr uint32_t kHeaderExtensionFixed = 46;
constexpr uint32_t kDataObjectStart = 50;

class Bytes {
 public:
  explicit Bytes(std::vector<uint8_t>& out) : out_(out) {}
  void U8(uint32_t v) { out_.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) {
    U8(v);
    U8(v >> 8);
  }
  void U32(uint32_t v) {
    U16(v);
    U16(v >> 16);
  }
  void U64(uint64_t v) {
    U32(static_cast<uint32_t>(v));
    U32(static_cast<uint32_t>(v >> 32));
  }
  void G(const Guid& g) {
    U32(g.d1);
    U16(g.d2);
    U16(g.d3);
    Raw(g.d4, 8);
  }
  void Raw(const uint8_t* p, size_t n) { out_.insert(out_.end(), p, p + n); }
  size_t Size() const { return out_.size(); }

 private:
  std::vector<uint8_t>& out_;
};

int32_t ReadI32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<int32_t>(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 |
                              uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24);
}

uint32_t TypeSpecificSize(const AsfStreamSpec& s) {
  // Video: encoded width, height, reserved flags, format data size, then the format data.
  return static_cast<uint32_t>(s.video ? 11 + s.format.size() : s.format.size());
}

}  // namespace

bool AsfMux::Begin(const std::vector<AsfStreamSpec>& streams, const uint8_t fileId[16],
                   uint64_t creationTime, bool index, Sink sink) {
  if (begun_ || streams.empty() || streams.size() > 127 || !sink) return false;
  for (size_t i = 0; i < streams.size(); ++i) {
    const AsfStreamSpec& s = streams[i];
    if (s.number < 1 || s.number > 127) return false;
    if (s.format.size() < (s.video ? 40u : 18u) || s.format.size() > 0xFFFF) return false;
    for (size_t j = 0; j < i; ++j)
      if (streams[j].number == s.number) return false;
  }
  for (const auto& s : streams) streams_.push_back({s, 0});
  for (size_t i = 0; i < streams_.size() && indexStream_ < 0; ++i)
    if (streams_[i].spec.video) indexStream_ = static_cast<int>(i);
  std::memcpy(fileId_, fileId, 16);
  creationTime_ = creationTime;
  index_ = index && indexStream_ >= 0;
  sink_ = std::move(sink);
  begun_ = true;
  packet_.reserve(kAsfPacketSize);
  const std::vector<uint8_t> header = Header();
  headerSize_ = header.size();
  return Append(header);
}

bool AsfMux::Append(const std::vector<uint8_t>& bytes) {
  if (failed_) return false;
  if (!sink_(bytes.data(), bytes.size())) {
    failed_ = true;
    return false;
  }
  figures_.bytes += bytes.size();
  return true;
}

void AsfMux::StartPacket(uint32_t sendTimeMs) {
  // Send times never go backwards, though two input threads may deliver slightly out of order.
  sendTimeMs_ = std::max(sendTimeMs, lastSendTimeMs_);
  packet_.clear();
  payloads_ = 0;
  packetOpen_ = true;
}

bool AsfMux::FlushPacket() {
  if (!packetOpen_) return true;
  packetOpen_ = false;
  const uint32_t padding = kAsfPacketSize - kPacketHeaderSize - static_cast<uint32_t>(packet_.size());
  std::vector<uint8_t> out;
  out.reserve(kAsfPacketSize);
  Bytes b(out);
  b.U8(0x82);  // error correction data present, two bytes of it
  b.U8(0);
  b.U8(0);
  b.U8(0x11);  // several payloads; padding length as WORD; packet length and sequence absent
  b.U8(0x5D);  // replicated data length BYTE, offset DWORD, object number BYTE, stream BYTE
  b.U16(padding);
  b.U32(sendTimeMs_);
  b.U16(0);
  b.U8(static_cast<uint32_t>(payloads_) | 0x80);  // payload lengths as WORD
  b.Raw(packet_.data(), packet_.size());
  out.resize(kAsfPacketSize, 0);
  lastSendTimeMs_ = sendTimeMs_;
  if (!Append(out)) return false;
  ++figures_.packets;
  return true;
}

bool AsfMux::Add(size_t streamIndex, const uint8_t* data, uint32_t size, int64_t time,
                 int64_t duration, bool key) {
  if (!begun_ || ended_ || failed_ || streamIndex >= streams_.size()) return false;
  if (size == 0) return true;
  if (!data) return false;
  Stream& stream = streams_[streamIndex];
  if (time < 0) time = 0;
  if (duration < 0) duration = 0;
  const uint32_t timeMs = static_cast<uint32_t>(std::min<int64_t>(time / 10000, 0xFFFFFFFF));
  figures_.duration = std::max(figures_.duration, time + duration);

  if (!packetOpen_) StartPacket(timeMs);
  const uint64_t firstPacket = figures_.packets;
  uint32_t offset = 0;
  while (offset < size) {
    const uint32_t used = kPacketHeaderSize + static_cast<uint32_t>(packet_.size());
    const uint32_t room = kAsfPacketSize - used;
    if (payloads_ == kMaxPayloads || room < kPayloadHeaderSize + 1) {
      if (!FlushPacket()) return false;
      StartPacket(timeMs);
      continue;
    }
    const uint32_t chunk = std::min(size - offset, room - kPayloadHeaderSize);
    Bytes b(packet_);
    b.U8(stream.spec.number | (key ? 0x80 : 0));
    b.U8(stream.objectNumber);
    b.U32(offset);
    b.U8(8);  // replicated data: object size and presentation time
    b.U32(size);
    b.U32(timeMs);
    b.U16(chunk);
    b.Raw(data + offset, chunk);
    ++payloads_;
    offset += chunk;
  }
  if (key && index_ && static_cast<int>(streamIndex) == indexStream_) {
    const uint64_t count = figures_.packets - firstPacket + 1;
    keys_.push_back({timeMs, static_cast<uint32_t>(firstPacket),
                     static_cast<uint16_t>(std::min<uint64_t>(count, 0xFFFF))});
  }
  ++stream.objectNumber;
  ++figures_.objects;
  maxObjectSize_ = std::max(maxObjectSize_, size);
  return true;
}

bool AsfMux::End() {
  if (!begun_ || ended_) return false;
  ended_ = true;
  if (!FlushPacket()) return false;
  if (index_ && !keys_.empty()) return Append(IndexObject());
  return !failed_;
}

std::vector<uint8_t> AsfMux::IndexObject() const {
  const uint64_t duration = static_cast<uint64_t>(figures_.duration);
  uint64_t interval = kIndexInterval;
  if (duration / interval + 1 > kMaxIndexEntries)  // whole milliseconds, as the entries count
    interval = (duration / (kMaxIndexEntries - 1) / 10000 + 1) * 10000;
  const uint64_t entries = duration / interval + 1;
  std::vector<uint8_t> out;
  out.reserve(56 + 6 * entries);
  Bytes b(out);
  uint32_t maxCount = 0;
  for (const auto& k : keys_) maxCount = std::max<uint32_t>(maxCount, k.packetCount);
  b.G(kSimpleIndex);
  b.U64(56 + 6 * entries);
  b.Raw(fileId_, 16);
  b.U64(interval);
  b.U32(maxCount);
  b.U32(static_cast<uint32_t>(entries));
  // Each entry: the latest key frame at or before its time (the first one before any).
  size_t k = 0;
  for (uint64_t i = 0; i < entries; ++i) {
    const uint64_t ms = i * (interval / 10000);
    while (k + 1 < keys_.size() && keys_[k + 1].timeMs <= ms) ++k;
    b.U32(keys_[k].firstPacket);
    b.U16(keys_[k].packetCount);
  }
  return out;
}

std::vector<uint8_t> AsfMux::Header() const {
  std::vector<uint8_t> out;
  Bytes b(out);
  uint32_t headerSize = 30 + kFilePropertiesSize + kHeaderExtensionFixed;
  uint32_t maxBitrate = 0;
  for (const auto& s : streams_) {
    headerSize += kStreamPropertiesFixed + TypeSpecificSize(s.spec) + kExtendedStreamPropertiesSize;
    maxBitrate += s.spec.bitrate;
  }
  const uint64_t duration = static_cast<uint64_t>(figures_.duration);
  const uint64_t dataSize = kDataObjectStart + figures_.packets * kAsfPacketSize;

  b.G(kHeaderObject);
  b.U64(headerSize);
  b.U32(static_cast<uint32_t>(streams_.size()) + 2);  // file properties, streams, extension
  b.U8(1);
  b.U8(2);

  b.G(kFileProperties);
  b.U64(kFilePropertiesSize);
  b.Raw(fileId_, 16);
  // The whole file once it is finished (header, data and index), as far as written before.
  b.U64(std::max<uint64_t>(figures_.bytes, headerSize + kDataObjectStart));
  b.U64(creationTime_);
  b.U64(figures_.packets);
  b.U64(duration);  // play duration, 100-ns (preroll 0)
  b.U64(duration);  // send duration
  b.U64(0);         // preroll, ms
  b.U32(2);         // seekable, not a broadcast
  b.U32(kAsfPacketSize);
  b.U32(kAsfPacketSize);
  b.U32(maxBitrate);

  for (const auto& st : streams_) {
    const AsfStreamSpec& s = st.spec;
    const uint32_t specific = TypeSpecificSize(s);
    b.G(kStreamProperties);
    b.U64(kStreamPropertiesFixed + specific);
    b.G(s.video ? kVideoMedia : kAudioMedia);
    b.G(kNoErrorCorrection);
    b.U64(0);  // time offset
    b.U32(specific);
    b.U32(0);  // error correction data length
    b.U16(s.number);
    b.U32(0);
    if (s.video) {
      const int32_t height = ReadI32(s.format, 8);
      b.U32(static_cast<uint32_t>(ReadI32(s.format, 4)));
      b.U32(static_cast<uint32_t>(height < 0 ? -int64_t(height) : height));
      b.U8(2);
      b.U16(static_cast<uint32_t>(s.format.size()));
    }
    b.Raw(s.format.data(), s.format.size());
  }

  b.G(kHeaderExtension);
  const uint32_t extensionData = kExtendedStreamPropertiesSize * static_cast<uint32_t>(streams_.size());
  b.U64(kHeaderExtensionFixed + extensionData);
  b.G(kHeaderExtensionReserved);
  b.U16(6);
  b.U32(extensionData);
  for (const auto& st : streams_) {
    const AsfStreamSpec& s = st.spec;
    b.G(kExtendedStreamProperties);
    b.U64(kExtendedStreamPropertiesSize);
    b.U64(0);              // start time, ms
    b.U64(duration / 10000);  // end time, ms
    b.U32(s.bitrate);      // data bitrate
    b.U32(0);              // buffer size, ms
    b.U32(0);              // initial buffer fullness
    b.U32(s.bitrate);      // alternate data bitrate
    b.U32(0);
    b.U32(0);
    b.U32(maxObjectSize_);
    b.U32(2);  // seekable
    b.U16(s.number);
    b.U16(0);  // language index
    b.U64(static_cast<uint64_t>(std::max<int64_t>(s.avgTimePerFrame, 0)));
    b.U16(0);  // stream names
    b.U16(0);  // payload extension systems
  }

  b.G(kDataObject);
  b.U64(dataSize);
  b.Raw(fileId_, 16);
  b.U64(figures_.packets);
  b.U8(1);
  b.U8(1);
  return out;
}


std::vector<uint8_t> BitmapInfoHeaderBytes(int32_t width, int32_t height, int bits,
                                           uint32_t compression, uint32_t imageSize) {
  std::vector<uint8_t> f;
  Bytes b(f);
  b.U32(40);
  b.U32(static_cast<uint32_t>(width));
  b.U32(static_cast<uint32_t>(height));
  b.U16(1);  // planes
  b.U16(static_cast<uint32_t>(bits));
  b.U32(compression);
  b.U32(imageSize);
  b.U64(0);  // pixels per metre, x and y
  b.U64(0);  // colours used and important
  return f;
}

std::vector<uint8_t> CodedBitmapInfoBytes(int32_t width, int32_t height, uint32_t compression,
                                          const std::vector<uint8_t>& headers) {
  std::vector<uint8_t> f = BitmapInfoHeaderBytes(width, height, 24, compression,
                                                 static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 3);
  f.insert(f.end(), headers.begin(), headers.end());
  const uint32_t size = static_cast<uint32_t>(f.size());
  for (int i = 0; i < 4; ++i) f[i] = static_cast<uint8_t>(size >> (8 * i));
  return f;
}

std::vector<uint8_t> PcmWaveFormatBytes(uint16_t channels, uint32_t rate, uint16_t blockAlign,
                                        uint16_t bits) {
  std::vector<uint8_t> f;
  Bytes b(f);
  b.U16(1);  // WAVE_FORMAT_PCM
  b.U16(channels);
  b.U32(rate);
  b.U32(rate * blockAlign);
  b.U16(blockAlign);
  b.U16(bits);
  b.U16(0);  // cbSize
  return f;
}
