/*
 * Parses an ASF file in two phases. Open reads the header object and its children into AsfInfo,
 * finds the data object, counts the whole packets and sizes one Partial per stream. ReadObjects
 * then reads each fixed-size packet, and ParsePacket rebuilds media objects from payload pieces,
 * handing each finished one to the caller. Partial state carries across packets, so ReadObjects
 * needs a successful Open first. Failures record their reason through Fail, and ReadObjects puts
 * the packet number in front of the reason ParsePacket left.
 */
#include "peers/clipweld/asf_reader.h"

#include <algorithm>
#include <cstring>

#include "peers/common/asf_guids.h"

namespace clipweld {

namespace {

using namespace asf;

// Caps that keep corrupt size fields from causing huge allocations: the header is read whole into
// memory, each packet into a packetSize buffer, and each object grows up to its stated size.
constexpr uint64_t kMaxHeaderBytes = 16u << 20;
constexpr uint32_t kMaxPacketSize = 1u << 20;
constexpr uint32_t kMaxObjectSize = 64u << 20;

// ASF stores its integers little-endian; these read them byte by byte, whatever the host's order.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t U64(const uint8_t* p) { return uint64_t(U32(p)) | uint64_t(U32(p + 4)) << 32; }

// Compares 16 bytes with a GUID in its stored layout: the first three fields little-endian, the
// last eight bytes as they are.
bool Is(const uint8_t* p, const Guid& g) {
  return U32(p) == g.d1 && U16(p + 4) == g.d2 && U16(p + 6) == g.d3 && std::memcmp(p + 8, g.d4, 8) == 0;
}

// A field whose size is given by a two-bit length type: 0 absent, 1 BYTE, 2 WORD, 3 DWORD.
bool ReadTyped(const uint8_t* p, size_t end, size_t* pos, int type, uint32_t* value) {
  // type is masked to two bits, so callers pass the flags byte shifted until the field sits in the
  // low bits, e.g. flags >> 5 picks bits 5-6. On false, pos is left unchanged.
  static const size_t kBytes[4] = {0, 1, 2, 4};
  const size_t n = kBytes[type & 3];
  if (*pos + n > end) return false;
  *value = n == 0 ? 0 : n == 1 ? p[*pos] : n == 2 ? U16(p + *pos) : U32(p + *pos);
  *pos += n;
  return true;
}

}  // namespace

bool AsfReader::Fail(const std::string& why) {
  error_ = why;
  return false;
}

bool AsfReader::Open() {
  info_ = AsfInfo();
  uint8_t top[30];
  // 30 bytes is the header object's fixed part: GUID, 64-bit size and, at offset 24, the child
  // count read by ParseHeader.
  if (source_->Size() < 30 || !source_->Read(0, top, 30) || !Is(top, kHeaderObject))
    return Fail("not an ASF file (no header object)");
  const uint64_t headerSize = U64(top + 16);
  // The header plus the 50-byte fixed part of the data object must fit in the file.
  if (headerSize < 30 || headerSize > kMaxHeaderBytes || headerSize + 50 > source_->Size())
    return Fail("the header's size is impossible");
  std::vector<uint8_t> header(static_cast<size_t>(headerSize));
  if (!source_->Read(0, header.data(), header.size())) return Fail("cannot read the header");
  if (!ParseHeader(header)) return false;

  uint8_t data[50];
  // The data object's fixed part holds its size at offset 16 and its packet count at offset 40,
  // both read below.
  if (!source_->Read(headerSize, data, 50) || !Is(data, kDataObject)) return Fail("no data object after the header");
  info_.dataStart = headerSize + 50;
  // Whole packets within the data object and the file (an unfinished file may claim fewer or
  // more than it holds).
  uint64_t dataEnd = source_->Size();
  const uint64_t dataSize = U64(data + 16);
  // The data object's size limits the packets only when it is plausible and ends before the file
  // does; otherwise everything up to the end of the file counts, as in a file cut off while
  // recording.
  if (dataSize >= 50 && headerSize + dataSize < dataEnd) dataEnd = headerSize + dataSize;
  // Integer division drops a trailing partial packet; packetSize is at least 32 here, as
  // ParseHeader requires.
  uint64_t packets = (dataEnd - info_.dataStart) / info_.packetSize;
  const uint64_t claimed = U64(data + 40);
  // A nonzero packet count in the header may lower this figure, never raise it past what the bytes
  // hold.
  if (claimed != 0 && claimed < packets) packets = claimed;
  info_.packets = packets;

  // An index object after the data (only whether there is one).
  const uint64_t after = info_.dataStart + packets * info_.packetSize;
  uint8_t next[24];
  if (dataSize >= 50 && after + 24 <= source_->Size() && source_->Read(headerSize + dataSize, next, 24))
    info_.hasIndex = Is(next, kSimpleIndex) || Is(next, kIndexObject);
  // One reassembly slot per stream, in info_.streams order, which is how ParsePacket indexes them.
  partial_.assign(info_.streams.size(), Partial());
  return true;
}

bool AsfReader::ParseHeader(const std::vector<uint8_t>& header) {
  const uint8_t* h = header.data();
  const uint32_t count = U32(h + 24);
  size_t pos = 30;
  bool haveFile = false;
  std::vector<uint8_t> extension;
  for (uint32_t i = 0; i < count; ++i) {
    if (pos + 24 > header.size()) return Fail("the header's objects run past its end");
    const uint64_t size = U64(h + pos + 16);
    // size is checked against the bytes left before pos moves on by it, and is at least 24, so the
    // loop always advances and never reads past the header.
    if (size < 24 || size > header.size() - pos) return Fail("a header object's size is impossible");
    const uint8_t* o = h + pos;
    if (Is(o, kFileProperties)) {
      if (size < 104) return Fail("file properties too short");
      std::memcpy(info_.fileId, o + 24, 16);
      info_.creationTime = U64(o + 48);
      info_.playDuration = U64(o + 64);
      info_.prerollMs = U64(o + 80);
      if (info_.prerollMs > 0xFFFFFFFFu) return Fail("preroll impossible");  // times are 32-bit ms
      const uint32_t minPacket = U32(o + 92), maxPacket = U32(o + 96);
      // Only fixed-size packets are accepted, since ReadObjects steps through the data in
      // packetSize strides.
      if (minPacket != maxPacket || minPacket < 32 || minPacket > kMaxPacketSize)
        return Fail("packets of varying or impossible size");
      info_.packetSize = minPacket;
      haveFile = true;
    } else if (Is(o, kStreamProperties)) {
      if (size < 78) return Fail("stream properties too short");
      const uint32_t specific = U32(o + 64);
      // The type-specific data's length is at offset 64, and the data itself starts at 78.
      if (78 + uint64_t(specific) > size) return Fail("stream properties run past their end");
      const uint16_t flags = U16(o + 72);
      if (flags & 0x8000) return Fail("an encrypted stream");
      AsfStream s;
      // The low seven bits of the flags are the stream number; bit 15, rejected above, marks
      // encryption.
      s.number = static_cast<uint8_t>(flags & 0x7F);
      const uint8_t* t = o + 78;
      if (Is(o + 24, kVideoMedia)) {
        if (specific < 11 + 40) return Fail("video format too short");
        // Video type-specific data starts with 11 bytes, the last two giving the size of the
        // BITMAPINFOHEADER that follows; 40 is that structure's smallest size.
        const uint16_t formatSize = U16(t + 9);
        if (formatSize < 40 || 11u + formatSize > specific) return Fail("video format size impossible");
        s.video = true;
        s.format.assign(t + 11, t + 11 + formatSize);
      } else if (Is(o + 24, kAudioMedia)) {
        if (specific < 18) return Fail("audio format too short");
        s.video = false;
        // Audio keeps the whole type-specific data as its WAVEFORMATEX, whose average byte rate is
        // at offset 8.
        s.format.assign(t, t + specific);
        s.avgBytesPerSecond = U32(t + 8);
      } else {
        return Fail("a stream that is neither audio nor video");
      }
      // Packets are matched to streams by number, so a repeated number or 0 would make that match
      // ambiguous.
      for (const auto& other : info_.streams)
        if (other.number == s.number) return Fail("two streams with one number");
      if (s.number == 0) return Fail("stream number 0");
      info_.streams.push_back(s);
    } else if (Is(o, kHeaderExtension)) {
      if (size < 46) return Fail("header extension too short");
      const uint32_t dataSize = U32(o + 42);
      if (46 + uint64_t(dataSize) > size) return Fail("header extension runs past its end");
      // Only the last header extension seen is kept. It is parsed after the loop so its extended
      // stream properties find their stream whatever the order of the header's objects.
      extension.assign(o + 46, o + 46 + dataSize);
    }
    pos += static_cast<size_t>(size);
  }
  if (!haveFile) return Fail("no file properties");
  if (info_.streams.empty()) return Fail("no audio or video stream");
  return ParseExtension(extension.data(), extension.size());
}

bool AsfReader::ParseExtension(const uint8_t* data, size_t size) {
  size_t pos = 0;
  // Trailing bytes too short for an object header are ignored.
  while (pos + 24 <= size) {
    const uint64_t objectSize = U64(data + pos + 16);
    if (objectSize < 24 || objectSize > size - pos) return Fail("a header extension object's size is impossible");
    const uint8_t* o = data + pos;
    // Extended stream properties shorter than 88 bytes are skipped rather than rejected, and a
    // number that no stream has changes nothing.
    if (Is(o, kExtendedStreamProperties) && objectSize >= 88) {
      const uint16_t number = U16(o + 72);
      for (auto& s : info_.streams) {
        if (s.number != number) continue;
        s.bitrate = U32(o + 40);
        const uint64_t frameTime = U64(o + 76);
        // Frame times of 2^40 or more (about 30 hours in 100-ns units) count as unknown (0).
        s.avgTimePerFrame = frameTime < (1ull << 40) ? static_cast<int64_t>(frameTime) : 0;
      }
    }
    pos += static_cast<size_t>(objectSize);
  }
  return true;
}

bool AsfReader::ReadObjects(const std::function<bool(const AsfObject&)>& each) {
  // One buffer serves every packet.
  std::vector<uint8_t> packet(info_.packetSize);
  for (uint64_t i = 0; i < info_.packets; ++i) {
    if (!source_->Read(info_.dataStart + i * info_.packetSize, packet.data(), packet.size()))
      return Fail("cannot read packet " + std::to_string(i));
    bool stop = false;
    if (!ParsePacket(packet.data(), packet.size(), each, &stop))
      return Fail("packet " + std::to_string(i) + ": " + error_);
    // stop means the caller's function asked to end, which is not an error.
    if (stop) return true;
  }
  return true;
}

bool AsfReader::ParsePacket(const uint8_t* p, size_t size, const std::function<bool(const AsfObject&)>& each,
                            bool* stop) {
  size_t pos = 0;
  // Bit 7 of the first byte marks error correction data placed before the payload parsing
  // information.
  if (p[0] & 0x80) {
    // Error correction data: its length in the low four bits; the length type must be 0.
    if (p[0] & 0x60) return Fail("unknown error correction layout");
    // Skips the flags byte and the error correction bytes.
    pos = 1 + (p[0] & 0x0F);
  }
  if (pos + 2 > size) return Fail("packet too short");
  // flags holds the length types of the packet length (bits 5-6), sequence (1-2) and padding
  // (3-4), plus the multiple-payloads bit 0. props holds those of the replicated data (0-1),
  // offset (2-3), object number (4-5) and stream number (6-7).
  const uint8_t flags = p[pos++], props = p[pos++];
  uint32_t packetLength = 0, sequence = 0, padding = 0;
  if (!ReadTyped(p, size, &pos, flags >> 5, &packetLength) || !ReadTyped(p, size, &pos, flags >> 1, &sequence) ||
      !ReadTyped(p, size, &pos, flags >> 3, &padding) || pos + 6 > size)
    return Fail("packet header cut short");
  pos += 6;  // send time, duration
  // A missing or oversized packet length means the whole fixed-size packet.
  if (packetLength == 0 || packetLength > size) packetLength = static_cast<uint32_t>(size);
  if (padding > packetLength - pos) return Fail("padding longer than the packet");
  const size_t end = packetLength - padding;
  // The stream number must be one byte, as each payload reads it as streamByte.
  if ((props >> 6) != 1) return Fail("stream numbers not stored as bytes");

  bool multiple = flags & 1;
  uint32_t payloads = 1;
  int lengthType = 0;
  if (multiple) {
    if (pos >= end) return Fail("payload count missing");
    // The payload count sits in the low six bits, and the payload length type in the top two.
    payloads = p[pos] & 0x3F;
    lengthType = p[pos] >> 6;
    ++pos;
  }
  for (uint32_t n = 0; n < payloads; ++n) {
    if (pos >= end) return Fail("payload header missing");
    const uint8_t streamByte = p[pos++];
    uint32_t objectNumber = 0, offset = 0, replicated = 0;
    if (!ReadTyped(p, end, &pos, props >> 4, &objectNumber) || !ReadTyped(p, end, &pos, props >> 2, &offset) ||
        !ReadTyped(p, end, &pos, props, &replicated))
      return Fail("payload header cut short");
    // Replicated data of length 1 marks compressed payloads. Anything under 8 bytes lacks the
    // object's size (first 4 bytes) and presentation time in ms (next 4).
    if (replicated == 1) return Fail("compressed payloads are not supported");
    if (replicated < 8) return Fail("a payload without its object's size and time");
    if (pos + replicated > end) return Fail("replicated data runs past the packet");
    const uint32_t objectSize = U32(p + pos), presentation = U32(p + pos + 4);
    pos += replicated;
    uint32_t length = 0;
    if (multiple) {
      if (!ReadTyped(p, end, &pos, lengthType, &length)) return Fail("payload length missing");
    } else {
      // A single payload runs up to the padding.
      length = static_cast<uint32_t>(end - pos);
    }
    if (length > end - pos) return Fail("payload runs past the packet");
    const uint8_t* data = p + pos;
    pos += length;

    size_t index = info_.streams.size();
    for (size_t s = 0; s < info_.streams.size(); ++s)
      if (info_.streams[s].number == (streamByte & 0x7F)) index = s;
    // The payload's bytes are already consumed, so skipping it still leaves pos at the next
    // payload.
    if (index == info_.streams.size()) continue;  // a stream the header does not list
    if (objectSize == 0 || objectSize > kMaxObjectSize) return Fail("an object of impossible size");
    Partial& part = partial_[index];
    // offset is the byte position of this piece within its object; 0 starts a new object.
    if (offset == 0) {
      // A new object; an unfinished one before it lost a piece and is left out.
      part.open = true;
      part.number = objectNumber;
      part.size = objectSize;
      part.presentationMs = presentation;
      part.key = (streamByte & 0x80) != 0;
      part.data.clear();
    } else if (!part.open || part.number != objectNumber || part.size != objectSize || offset != part.data.size()) {
      part.open = false;  // a piece of an object whose start we did not see
      continue;
    }
    // Guards against pieces that together exceed the object's stated size.
    if (length > part.size - part.data.size()) return Fail("an object longer than its size");
    part.data.insert(part.data.end(), data, data + length);
    if (part.data.size() == part.size) {
      AsfObject object;
      object.stream = index;
      // E.g. presentation 3500 ms with preroll 3000 ms gives 500 ms, so time 5000000; anything at
      // or before the preroll becomes 0.
      const int64_t ms = int64_t(part.presentationMs) - int64_t(info_.prerollMs);
      object.time = ms > 0 ? ms * 10000 : 0;
      object.key = part.key;
      // Swapping hands the bytes over without copying them.
      object.data.swap(part.data);
      part.open = false;
      const bool more = each(object);
      // The buffer serves the stream's next object: frames of a large picture are megabytes,
      // and growing a new one for each cost more than the join itself.
      part.data.swap(object.data);
      if (!more) {
        *stop = true;
        return true;
      }
    }
  }
  return true;
}

}  // namespace clipweld
