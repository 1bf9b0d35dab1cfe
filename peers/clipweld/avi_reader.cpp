/*
 * Builds an AviInfo from an OpenDML AVI. Run walks the header list, and Stream reads each strl
 * list's strh, strf and indx chunks into a StreamFormat. StandardIndex follows each super-index
 * entry to a standard index and appends that stream's chunks with their offsets, sizes, key flags
 * and slots. Because chunks are gathered stream by stream, Interleave finally merges them into
 * file-offset order. Parser writes straight into the caller's AviInfo and error string, and keeps
 * the index of each stream's latest video chunk so that repeated entries are collapsed.
 */
#include "peers/clipweld/avi_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace clipweld {

namespace {

constexpr uint32_t kDeltaFrame = 0x80000000u;  // standard index: not a key frame
// Caps on the super index's entry count and on a stream's format size, used to bound the stream
// header chunks read into memory.
constexpr uint32_t kMaxSuperEntries = 4096;
constexpr uint32_t kMaxFormatBytes = 1u << 16;
constexpr int64_t kSecond = 10000000;
constexpr uint32_t kMaxAudioBytesPerSecond = 1u << 24;  // far above 8 channels of 192 kHz float

// AVI stores its integers little-endian; these read them byte by byte.
uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint64_t U64(const uint8_t* p) { return U32(p) | uint64_t(U32(p + 4)) << 32; }
bool Is(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

class Parser {
 public:
  Parser(ByteSource* source, AviInfo* info, std::string* error)
      : source_(source), info_(info), error_(error) {}

  bool Run() {
    uint8_t riff[12];
    if (!LooksLikeAvi(source_)) return Fail("not an AVI file");
    if (!source_->Read(0, riff, 12)) return Fail("cannot read the file");
    // The RIFF size counts from offset 8; the file's real size caps it for a truncated file.
    const uint64_t end = std::min<uint64_t>(source_->Size(), 8ull + U32(riff + 4));
    // The first list of the file must be the header list.
    uint8_t list[12];
    if (!source_->Read(12, list, 12) || !Is(list, "LIST") || !Is(list + 8, "hdrl"))
      return Fail("no header list");
    const uint64_t hdrlEnd = std::min<uint64_t>(end, 20ull + U32(list + 4));
    for (uint64_t at = 24; at + 8 <= hdrlEnd;) {
      uint8_t head[12];
      if (!source_->Read(at, head, 8)) return Fail("cannot read the header list");
      const uint64_t size = U32(head + 4);
      if (Is(head, "LIST") && at + 12 <= hdrlEnd && source_->Read(at + 8, head + 8, 4) &&
          Is(head + 8, "strl")) {
        // A strl list's children start after its 12-byte LIST header, and they end at the list's
        // end or the header list's end, whichever is earlier.
        if (!Stream(at + 12, std::min<uint64_t>(hdrlEnd, at + 8 + size))) return false;
      }
      // Chunks are padded to an even size, so an odd size skips one byte more, e.g. size 13
      // advances 8 + 13 + 1 = 22.
      at += 8 + size + (size & 1);
    }
    if (info_->streams.empty()) return Fail("no streams");
    Interleave();
    return true;
  }

 private:
  bool Fail(const std::string& why) {
    *error_ = why;
    return false;
  }

  // Each stream's chunks stay in their index order (video slots rise); between the streams,
  // the file's order decides.
  void Interleave() {
    // E.g. video chunks at offsets 100 and 300 and an audio chunk at 200 come out as 100, 200,
    // 300. A tie goes to the lower stream, since only a strictly smaller offset replaces best.
    std::vector<std::vector<AviChunk>> perStream(info_->streams.size());
    for (const AviChunk& c : info_->chunks) perStream[c.stream].push_back(c);
    std::vector<size_t> next(perStream.size(), 0);
    info_->chunks.clear();
    for (;;) {
      size_t best = perStream.size();
      for (size_t i = 0; i < perStream.size(); ++i)
        if (next[i] < perStream[i].size() &&
            (best == perStream.size() || perStream[i][next[i]].offset < perStream[best][next[best]].offset))
          best = i;
      if (best == perStream.size()) break;
      info_->chunks.push_back(perStream[best][next[best]++]);
    }
  }

  // One "strl" list: strh, strf and indx.
  bool Stream(uint64_t at, uint64_t end) {
    // The index this stream gets in info_->streams and in each of its chunks.
    const int number = static_cast<int>(info_->streams.size());
    avi::StreamFormat format;
    std::vector<uint8_t> strh, indx;
    bool haveFormat = false;
    while (at + 8 <= end) {
      uint8_t head[8];
      if (!source_->Read(at, head, 8)) return Fail("cannot read a stream header");
      const uint32_t size = U32(head + 4);
      if (at + 8 + size > end) return Fail("a stream header runs past its list");
      std::vector<uint8_t>* into = nullptr;
      if (Is(head, "strh")) into = &strh;
      if (Is(head, "strf")) {
        into = &format.format;
        haveFormat = true;
      }
      if (Is(head, "indx")) into = &indx;
      if (into) {
        // The cap allows the largest format, or a super index of kMaxSuperEntries 16-byte entries
        // after its 24-byte header.
        if (size > kMaxFormatBytes + 16 * kMaxSuperEntries + 24) return Fail("a stream header is too big");
        into->resize(size);
        if (size && !source_->Read(at + 8, into->data(), size)) return Fail("cannot read a stream header");
      }
      at += 8 + size + (size & 1);
    }
    if (strh.size() < 36 || !haveFormat) return Fail("a stream without its header or format");
    // The stream's type tag opens strh; its scale is at offset 20 and its rate at 24.
    format.video = Is(strh.data(), "vids");
    const uint32_t scale = U32(strh.data() + 20), rate = U32(strh.data() + 24);
    if (format.video) {
      if (format.format.size() < 40 || !rate || !scale) return Fail("a video stream without a usable format");
      // A frame lasts scale/rate seconds in 100-ns units, e.g. scale 1 and rate 25 gives 400000. A
      // rate far above the scale rounds this to 0, which is rejected.
      format.frame_time = int64_t(kSecond * uint64_t(scale) / rate);
      if (format.frame_time <= 0) return Fail("a video stream without a frame rate");
    } else if (Is(strh.data(), "auds")) {
      if (format.format.size() < 16) return Fail("an audio stream without a usable format");
      // In the WAVEFORMATEX the average byte rate is at offset 8 and the block alignment at 12.
      format.avg_bytes = U32(format.format.data() + 8);
      format.block_align = U16(format.format.data() + 12);
      if (!format.block_align || !format.avg_bytes) return Fail("an audio stream without a block size");
      if (format.avg_bytes > kMaxAudioBytesPerSecond || format.block_align > format.avg_bytes)
        return Fail("an audio stream of an impossible rate");
    } else {
      return Fail("a stream that is neither video nor audio");
    }
    info_->streams.push_back(format);
    // Slots count frames for video and bytes for audio.
    info_->slots.push_back(0);
    // Only OpenDML super indexes are taken: 16-byte entries whose first 8 bytes give a standard
    // index's offset and the next 4 its size, as the loop below reads them.
    if (indx.size() < 24 || U16(indx.data()) != 4 || indx[3] != 0)
      return Fail("a stream without an OpenDML index");
    const uint32_t entries = U32(indx.data() + 4);
    if (entries > kMaxSuperEntries || 24 + 16ull * entries > indx.size())
      return Fail("a super index with too many entries");
    for (uint32_t i = 0; i < entries; ++i)
      if (!StandardIndex(number, U64(indx.data() + 24 + 16 * i), U32(indx.data() + 32 + 16 * i)))
        return false;
    return true;
  }

  // One "ix##" chunk: the stream's chunks of one RIFF segment.
  bool StandardIndex(int number, uint64_t at, uint32_t size) {
    const uint64_t fileSize = source_->Size();
    // Written as subtractions so that at + size cannot overflow.
    if (size < 32 || at > fileSize || size > fileSize - at) return Fail("an index outside the file");
    std::vector<uint8_t> ix(size);
    if (!source_->Read(at, ix.data(), size)) return Fail("cannot read an index");
    if (U16(ix.data() + 8) != 2 || ix[11] != 1) return Fail("an index of an unknown kind");
    const uint32_t entries = U32(ix.data() + 12);
    if (32 + 8ull * entries > size) return Fail("an index with more entries than room");
    // Entry offsets are relative to this base.
    const uint64_t base = U64(ix.data() + 20);
    const bool video = info_->streams[number].video;
    uint64_t& slots = info_->slots[number];
    for (uint32_t i = 0; i < entries; ++i) {
      const uint8_t* e = ix.data() + 32 + 8 * i;
      AviChunk chunk;
      chunk.stream = number;
      // offset < base catches a sum that wrapped past 2^64.
      chunk.offset = base + U32(e);
      chunk.size = U32(e + 4) & ~kDeltaFrame;
      chunk.key = (U32(e + 4) & kDeltaFrame) == 0;
      if (chunk.offset < base || chunk.offset > fileSize || chunk.size > fileSize - chunk.offset)
        return Fail("an index entry outside the file");
      if (video) {
        // Each video entry takes a slot even when it repeats, so slot numbers stay in step with
        // the frame count.
        chunk.slot = int64_t(slots++);
        // A repeat of the chunk before: the writer fills skipped slots with it again.
        if (lastVideo_.size() <= size_t(number)) lastVideo_.resize(number + 1, SIZE_MAX);
        const size_t last = lastVideo_[number];
        // A repeat keeps its consumed slot but adds no chunk, e.g. three entries at offsets A, A,
        // B give chunks at slots 0 and 2.
        if (last != SIZE_MAX && info_->chunks[last].offset == chunk.offset) continue;
        lastVideo_[number] = info_->chunks.size();
      } else {
        // Audio advances by bytes, so slots ends as the stream's total byte count.
        slots += chunk.size;
      }
      info_->chunks.push_back(chunk);
    }
    return true;
  }

  ByteSource* source_;
  AviInfo* info_;
  std::string* error_;
  std::vector<size_t> lastVideo_;  // per stream: its latest video chunk in info_->chunks
};

}  // namespace

// Checks only the 12-byte RIFF header: the RIFF tag and the AVI form type.
bool LooksLikeAvi(ByteSource* source) {
  uint8_t head[12];
  return source->Size() >= 12 && source->Read(0, head, 12) && Is(head, "RIFF") && Is(head + 8, "AVI ");
}

// Resetting info first means any chunks and streams left after a failure come from this call
// alone.
bool ReadAvi(ByteSource* source, AviInfo* info, std::string* error) {
  *info = AviInfo();
  return Parser(source, info, error).Run();
}

}  // namespace clipweld
