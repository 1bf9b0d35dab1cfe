/*
 * Builds an OpenDML AVI in a ByteSink: Begin writes placeholder headers sized for the final ones,
 * each AddVideo, AddAudio or AddSilence appends a chunk and records its index entries, and Finish
 * closes the last segment and rewrites the headers in place. MakeRoom runs before every chunk and,
 * when the current RIFF segment would outgrow Limits::segment_bytes, closes it (standard indexes,
 * the first segment's idx1, patched sizes) and opens an AVIX segment. end_ follows every byte
 * written through Put, so offsets in the indexes are absolute file positions. A failed sink write
 * sets failed_, after which Put refuses all further writes.
 */
#include "peers/avi_mux/avi_writer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "peers/codec/layer2_stream.h"

namespace avi {

namespace {

// Reference time units (100 ns) per second, the unit of frame_time and sample starts.
constexpr int64_t kSecond = 10000000;
constexpr uint32_t kAvifHasIndex = 0x10, kAvifIsInterleaved = 0x100;
constexpr uint32_t kIndexFlagKeyFrame = 0x10;      // idx1: AVIIF_KEYFRAME
constexpr uint32_t kDeltaFrame = 0x80000000u;      // ix##: not a key frame
// Caps the index entries one AddVideo call adds for skipped slots, so a far-off timestamp cannot
// flood the index.
constexpr uint32_t kMaxRepeats = 100000;           // slots one frame may fill
constexpr uint32_t kMainHeaderBytes = 56, kStreamHeaderBytes = 56, kDmlhBytes = 248;

// The first character lands in the lowest byte, so the tag reads in order once written
// little-endian.
uint32_t Fourcc(const char* s) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}

// Two decimal digits of the stream number then the type, e.g. stream 1 audio gives "01wb"; Begin
// refuses more than 99 streams for this reason.
uint32_t StreamFourcc(int stream, const char* two) {
  char s[4] = {char('0' + stream / 10), char('0' + stream % 10), two[0], two[1]};
  return Fourcc(s);
}

// RIFF chunks start on even offsets, so odd sizes take one pad byte.
uint64_t Padded(uint64_t n) { return n + (n & 1u); }

// Little-endian byte builder for headers and index chunks.
class Bytes {
 public:
  void U8(uint8_t v) { b_.push_back(v); }
  void U16(uint16_t v) { U8(uint8_t(v)); U8(uint8_t(v >> 8)); }
  void U32(uint32_t v) { U16(uint16_t(v)); U16(uint16_t(v >> 16)); }
  void U64(uint64_t v) { U32(uint32_t(v)); U32(uint32_t(v >> 32)); }
  void Tag(const char* s) { U32(Fourcc(s)); }
  void Raw(const uint8_t* p, size_t n) { b_.insert(b_.end(), p, p + n); }
  void Zeros(size_t n) { b_.insert(b_.end(), n, 0); }
  std::vector<uint8_t>& Get() { return b_; }

 private:
  std::vector<uint8_t> b_;
};

// Reads a little-endian int32 from a format block, 0 when the block is too short; used for
// biWidth, biHeight and biCompression at offsets 4, 8 and 16.
int32_t I32At(const std::vector<uint8_t>& b, size_t at) {
  if (b.size() < at + 4) return 0;
  return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                 uint32_t(b[at + 3]) << 24);
}

// Video needs a full BITMAPINFOHEADER and a frame time; audio a WAVEFORMATEX with nonzero block
// and byte rate, which later divisions rely on.
bool Usable(const StreamFormat& f) {
  if (f.video) return f.format.size() >= 40 && f.frame_time > 0;
  return f.format.size() >= 16 && f.block_align > 0 && f.avg_bytes > 0;
}

uint64_t Gcd(uint64_t a, uint64_t b) {
  while (b) {
    uint64_t t = a % b;
    a = b;
    b = t;
  }
  return a;
}

}  // namespace

// Example: 3000000 units rounds to 3 whole fps, but 3 × 3000000 misses a second by 1000000, so
// gcd(10^7, 3000000) = 10^6 gives rate 10, scale 3.
void VideoRate(int64_t frame_time, uint32_t* rate, uint32_t* scale) {
  if (frame_time <= 0) frame_time = kSecond / 30;
  int64_t whole = (kSecond + frame_time / 2) / frame_time;
  // 15 fps is 666666 units: off by far less than one frame per hour from 15/1.
  if (whole > 0 && std::llabs(whole * frame_time - kSecond) * 1000 < kSecond / whole) {
    *rate = uint32_t(whole);
    *scale = 1;
    return;
  }
  uint64_t g = Gcd(uint64_t(kSecond), uint64_t(frame_time));
  *rate = uint32_t(kSecond / int64_t(g));
  *scale = uint32_t(uint64_t(frame_time) / g);
}

// Rounds to the nearest slot: start 1000000 at 400000 per frame gives (1000000 + 200000) / 400000
// = 3.
int64_t FrameSlot(int64_t start, int64_t frame_time) {
  if (frame_time <= 0 || start <= 0) return 0;
  return (start + frame_time / 2) / frame_time;
}

namespace {
// The bytes of audio before start, in whole blocks.
uint64_t AudioBytesAt(int64_t start, uint32_t block_align, uint32_t avg_bytes) {
  // Splits start into whole seconds and remainder so start × avg_bytes cannot overflow; e.g. 1.5 s
  // at 176400 B/s gives 176400 + 88200 = 264600, already a multiple of block_align 4.
  uint64_t target = uint64_t(start / kSecond) * avg_bytes + uint64_t(start % kSecond) * avg_bytes / kSecond;
  return target - target % block_align;
}
}  // namespace

uint64_t AudioGapBytes(int64_t start, uint64_t written, uint32_t block_align, uint32_t avg_bytes) {
  if (start <= 0 || block_align == 0 || avg_bytes == 0) return 0;
  const uint64_t target = AudioBytesAt(start, block_align, avg_bytes);
  // Ignores gaps up to 20 ms (avg_bytes / 50): with 176400 written and target 264600 the gap of
  // 88200 exceeds 3528 and is returned.
  if (target <= written || target - written <= avg_bytes / 50) return 0;
  uint64_t gap = std::min<uint64_t>(target - written, uint64_t(avg_bytes) * 60);
  return gap - gap % block_align;
}

uint64_t AudioOverlapBytes(int64_t start, uint64_t written, uint32_t block_align, uint32_t avg_bytes) {
  // Unlike the gap, start 0 is still checked, since written bytes may already lie past it.
  if (start < 0 || block_align == 0 || avg_bytes == 0) return 0;
  const uint64_t target = AudioBytesAt(start, block_align, avg_bytes);
  if (written <= target || written - target <= avg_bytes / 200) return 0;
  const uint64_t overlap = written - target;
  return overlap - overlap % block_align;
}

// Chunk ids are fixed here by position: the index in streams is the stream number used by every
// Add call.
Writer::Writer(ByteSink* sink, const std::vector<StreamFormat>& streams, Limits limits)
    : sink_(sink), limits_(limits) {
  for (size_t i = 0; i < streams.size(); ++i) {
    Stream s;
    s.format = streams[i];
    s.chunk_id = StreamFourcc(int(i), streams[i].video ? "dc" : "wb");
    streams_.push_back(s);
  }
}

uint64_t Writer::Frames(int stream) const {
  return stream >= 0 && size_t(stream) < streams_.size() ? streams_[stream].length : 0;
}

uint64_t Writer::AudioBytes(int stream) const {
  return stream >= 0 && size_t(stream) < streams_.size() ? streams_[stream].bytes : 0;
}

// The single path for appending: end_ grows only on success, and once failed_ is set nothing more
// is written.
bool Writer::Put(const void* data, size_t bytes) {
  if (failed_) return false;
  if (bytes && !sink_->Write(data, bytes)) {
    failed_ = true;
    return false;
  }
  end_ += bytes;
  return true;
}

// Must match what Headers emits byte for byte: each indx reserves room for all
// super_index_entries, so Finish can rewrite the headers over the same span without moving movi.
uint64_t Writer::HeaderBytes() const {
  uint64_t strls = 0;
  for (const Stream& s : streams_)
    strls += 12 + (8 + kStreamHeaderBytes) + (8 + Padded(s.format.format.size())) +
             (8 + 24 + 16ull * limits_.super_index_entries);
  return 12 + 12 + (8 + kMainHeaderBytes) + strls + (12 + 8 + kDmlhBytes) + 12;
}

// Called by Begin with empty counts and by Finish with the final ones; both produce the same size.
std::vector<uint8_t> Writer::Headers() const {
  // The first video stream gives the frame rate, size and frame counts of the main header.
  const Stream* video = nullptr;
  for (const Stream& s : streams_)
    if (s.format.video) {
      video = &s;
      break;
    }
  int32_t width = video ? I32At(video->format.format, 4) : 0;
  int32_t height = video ? I32At(video->format.format, 8) : 0;
  if (height < 0) height = -height;
  uint64_t max_bytes_per_second = 0;
  for (const Stream& s : streams_) {
    if (s.format.video)
      max_bytes_per_second += uint64_t(s.max_chunk) * kSecond / uint64_t(s.format.frame_time);
    else
      max_bytes_per_second += s.format.avg_bytes;
  }
  const Segment* first = segments_.empty() ? nullptr : &segments_[0];

  Bytes b;
  b.Tag("RIFF");
  b.U32(first ? first->riff_size : 0);
  b.Tag("AVI ");
  b.Tag("LIST");
  // The hdrl list size excludes the RIFF header (12), its own tag and size (8) and the trailing
  // movi list header (12).
  b.U32(uint32_t(HeaderBytes() - 12 - 8 - 12));
  b.Tag("hdrl");
  b.Tag("avih");
  b.U32(kMainHeaderBytes);
  b.U32(video ? uint32_t(video->format.frame_time / 10) : 0);
  b.U32(uint32_t(std::min<uint64_t>(max_bytes_per_second, 0xFFFFFFFFu)));
  b.U32(0);  // padding granularity
  b.U32(kAvifHasIndex | kAvifIsInterleaved);
  // Frames of the first video stream within the first RIFF segment only; the total across segments
  // goes into dmlh below.
  b.U32(uint32_t(first_riff_frames_));
  b.U32(0);  // initial frames
  b.U32(uint32_t(streams_.size()));
  // Largest chunk plus its 8-byte header.
  b.U32(max_chunk_ + 8);
  b.U32(uint32_t(width));
  b.U32(uint32_t(height));
  b.Zeros(16);
  for (const Stream& s : streams_) {
    const StreamFormat& f = s.format;
    uint64_t format_bytes = f.format.size();
    b.Tag("LIST");
    b.U32(uint32_t(4 + (8 + kStreamHeaderBytes) + (8 + Padded(format_bytes)) +
                   (8 + 24 + 16ull * limits_.super_index_entries)));
    b.Tag("strl");
    b.Tag("strh");
    b.U32(kStreamHeaderBytes);
    uint32_t rate = 0, scale = 0;
    int32_t w = 0, h = 0;
    if (f.video) {
      b.Tag("vids");
      uint32_t compression = uint32_t(I32At(f.format, 16));
      b.U32(compression ? compression : Fourcc("DIB "));
      VideoRate(f.frame_time, &rate, &scale);
      w = I32At(f.format, 4);
      h = I32At(f.format, 8);
      if (h < 0) h = -h;
    } else {
      b.Tag("auds");
      b.U32(0);
      scale = f.block_align;
      rate = f.avg_bytes;
    }
    b.U32(0);  // flags
    b.U16(0);  // priority
    b.U16(0);  // language
    b.U32(0);  // initial frames
    b.U32(scale);
    b.U32(rate);
    b.U32(0);  // start
    b.U32(uint32_t(std::min<uint64_t>(s.length, 0xFFFFFFFFu)));
    b.U32(s.max_chunk);
    b.U32(0xFFFFFFFFu);  // quality: default
    b.U32(f.video ? 0 : f.block_align);
    b.U16(0);
    b.U16(0);
    b.U16(uint16_t(w));
    b.U16(uint16_t(h));
    b.Tag("strf");
    b.U32(uint32_t(format_bytes));
    b.Raw(f.format.data(), format_bytes);
    if (format_bytes & 1u) b.U8(0);
    b.Tag("indx");
    b.U32(24 + 16 * limits_.super_index_entries);
    b.U16(4);  // longs per entry
    b.U8(0);   // sub type
    b.U8(0);   // AVI_INDEX_OF_INDEXES
    b.U32(uint32_t(s.super.size()));
    b.U32(s.chunk_id);
    b.Zeros(12);
    // Filled entries, then zeros up to the reserved count so the strl size stays constant.
    for (const SuperEntry& e : s.super) {
      b.U64(e.offset);
      b.U32(e.size);
      b.U32(e.duration);
    }
    b.Zeros(16 * (limits_.super_index_entries - s.super.size()));
  }
  b.Tag("LIST");
  b.U32(4 + 8 + kDmlhBytes);
  b.Tag("odml");
  b.Tag("dmlh");
  b.U32(kDmlhBytes);
  b.U32(video ? uint32_t(std::min<uint64_t>(video->length, 0xFFFFFFFFu)) : 0);
  b.Zeros(kDmlhBytes - 4);
  b.Tag("LIST");
  b.U32(first ? first->movi_size : 0);
  b.Tag("movi");
  return std::move(b.Get());
}

bool Writer::Begin() {
  // begun_ makes a second Begin fail; streams are validated before anything is written.
  if (begun_ || streams_.empty() || streams_.size() > 99) return false;
  for (const Stream& s : streams_)
    if (!Usable(s.format)) return false;
  // At least two super entries are needed because each segment takes one on opening and one on
  // closing (see MakeRoom); the segment must also hold the headers with room to spare.
  if (limits_.super_index_entries < 2 || limits_.segment_bytes < HeaderBytes() + 4096) return false;
  begun_ = true;
  if (!sink_->Seek(0)) {
    failed_ = true;
    return false;
  }
  std::vector<uint8_t> headers = Headers();
  if (!Put(headers.data(), headers.size())) return false;
  // The movi LIST header is the last 12 bytes of the headers; sizes stay 0 until CloseSegment.
  segments_.push_back({0, headers.size() - 12, 0, 0});
  return true;
}

// Bytes that CloseSegment would still add: an ix## per stream with entries, plus idx1 while in the
// first segment.
uint64_t Writer::PendingIndexBytes() const {
  uint64_t bytes = 0;
  for (const Stream& s : streams_)
    if (!s.index.empty()) bytes += 8 + 24 + 8ull * s.index.size();
  if (segments_.size() == 1) bytes += 8 + 16ull * legacy_.size();
  return bytes;
}

bool Writer::MakeRoom(uint64_t chunk_bytes) {
  if (failed_ || full_ || !begun_ || finished_) return false;
  const Segment& current = segments_.back();
  uint64_t after = end_ + chunk_bytes + PendingIndexBytes() + 64;
  // The second test lets one chunk larger than a segment go into an empty movi instead of opening
  // segment after segment without room.
  if (after - current.riff_offset <= limits_.segment_bytes || end_ == current.movi_offset + 12)
    return true;
  // A new segment needs a super index entry now and one more when it closes.
  for (const Stream& s : streams_)
    if (s.super.size() + 2 > limits_.super_index_entries) {
      full_ = true;
      return false;
    }
  // full_ stays set, so all later chunks are refused while the file can still be finished.
  return CloseSegment() && OpenSegment();
}

bool Writer::OpenSegment() {
  Bytes b;
  uint64_t riff = end_;
  b.Tag("RIFF");
  b.U32(0);
  b.Tag("AVIX");
  b.Tag("LIST");
  b.U32(0);
  b.Tag("movi");
  if (!Put(b.Get().data(), b.Get().size())) return false;
  segments_.push_back({riff, riff + 12, 0, 0});
  return true;
}

// Runs from MakeRoom and from Finish; the sizes are patched by seeking back, then the sink returns
// to end_ so appending continues.
bool Writer::CloseSegment() {
  Segment& seg = segments_.back();
  for (Stream& s : streams_) {
    if (s.index.empty()) continue;
    // The standard index: offsets of the chunks' data from the segment's movi list.
    Bytes b;
    const uint64_t base = seg.movi_offset;
    b.U8('i');
    b.U8('x');
    b.U8(uint8_t(s.chunk_id));
    b.U8(uint8_t(s.chunk_id >> 8));
    b.U32(uint32_t(24 + 8 * s.index.size()));
    b.U16(2);  // longs per entry
    b.U8(0);
    b.U8(1);   // AVI_INDEX_OF_CHUNKS
    b.U32(uint32_t(s.index.size()));
    b.U32(s.chunk_id);
    // Entries below are offsets from this base, the movi LIST of the segment.
    b.U64(base);
    b.U32(0);
    uint64_t duration = 0;
    for (const IndexEntry& e : s.index) {
      b.U32(uint32_t(e.data_offset - base));
      b.U32(e.size | (e.key ? 0 : kDeltaFrame));
      // Duration counts frames for video and blocks for audio, matching strh's scale.
      duration += s.format.video ? 1 : e.size / s.format.block_align;
    }
    uint64_t at = end_;
    if (!Put(b.Get().data(), b.Get().size())) return false;
    s.super.push_back({at, uint32_t(b.Get().size()), uint32_t(duration)});
    s.index.clear();
  }
  // The ix## chunks were written inside movi, so they count in its size; idx1 follows after it.
  seg.movi_size = uint32_t(end_ - seg.movi_offset - 8);
  if (segments_.size() == 1) {
    Bytes b;
    b.Tag("idx1");
    b.U32(uint32_t(16 * legacy_.size()));
    for (const LegacyEntry& e : legacy_) {
      b.U32(e.chunk_id);
      b.U32(e.flags);
      b.U32(e.offset);
      b.U32(e.size);
    }
    if (!Put(b.Get().data(), b.Get().size())) return false;
    legacy_.clear();
    // idx1 is written once, so its entries are released here.
    legacy_.shrink_to_fit();
  }
  seg.riff_size = uint32_t(end_ - seg.riff_offset - 8);
  Bytes riff, movi;
  riff.U32(seg.riff_size);
  movi.U32(seg.movi_size);
  if (!sink_->Seek(seg.riff_offset + 4) || !sink_->Write(riff.Get().data(), 4) ||
      !sink_->Seek(seg.movi_offset + 4) || !sink_->Write(movi.Get().data(), 4) || !sink_->Seek(end_)) {
    failed_ = true;
    return false;
  }
  return true;
}

// Every chunk goes into the segment's standard index; only while in the first segment also into
// idx1.
void Writer::Record(Stream& s, const IndexEntry& e) {
  s.index.push_back(e);
  if (segments_.size() == 1) {
    // Example: movi LIST at 2000 puts the "movi" tag at 2008; a first chunk with data at 2020 gets
    // 2020 − 8 − 2008 = 4, the offset of its header.
    uint64_t movi_data = segments_[0].movi_offset + 8;  // idx1 counts from the "movi" tag
    legacy_.push_back({s.chunk_id, e.key ? kIndexFlagKeyFrame : 0,
                       uint32_t(e.data_offset - 8 - movi_data), e.size});
  }
}

bool Writer::PutChunk(Stream& s, const uint8_t* data, uint32_t bytes, bool key, bool fill,
                      uint8_t fill_byte) {
  Bytes header;
  header.U32(s.chunk_id);
  header.U32(bytes);
  if (!Put(header.Get().data(), 8)) return false;
  // The index points at the data, just after the 8-byte header.
  IndexEntry e{end_, bytes, key};
  if (fill) {
    // Fill writes fill_byte in blocks of at most 64 KiB instead of one buffer of the full size.
    std::vector<uint8_t> block(std::min<uint32_t>(bytes, 65536), fill_byte);
    for (uint32_t left = bytes; left > 0;) {
      uint32_t n = std::min<uint32_t>(left, uint32_t(block.size()));
      if (!Put(block.data(), n)) return false;
      left -= n;
    }
  } else if (!Put(data, bytes)) {
    return false;
  }
  if (bytes & 1u) {
    uint8_t pad = 0;
    if (!Put(&pad, 1)) return false;
  }
  s.max_chunk = std::max(s.max_chunk, bytes);
  max_chunk_ = std::max(max_chunk_, bytes);
  s.last = e;
  return true;
}

bool Writer::AddVideo(int stream, int64_t frame, const uint8_t* data, uint32_t bytes, bool key) {
  if (stream < 0 || size_t(stream) >= streams_.size() || !streams_[stream].format.video) return false;
  Stream& s = streams_[stream];
  // A slot at or before the last one becomes the next slot, so video length only grows.
  if (frame < int64_t(s.length)) frame = int64_t(s.length);
  uint64_t repeats = std::min<uint64_t>(uint64_t(frame) - s.length, kMaxRepeats);
  // 24 per index entry: 8 in ix## and 16 in idx1.
  if (!MakeRoom(8 + Padded(bytes) + 24 * (repeats + 1))) return false;
  // Only the first video stream counts into the main header's first-segment frames.
  bool first_stream = true;
  for (size_t i = 0; i < size_t(stream); ++i)
    if (streams_[i].format.video) first_stream = false;
  auto slot = [&](const IndexEntry& e) {
    Record(s, e);
    if (first_stream && segments_.size() == 1) ++first_riff_frames_;
  };
  // Skipped slots show the frame before them again: entries of their own, pointing at its
  // data. A standard index reaches only its own segment, so when that frame lies in an earlier
  // one (and before the first frame) the new frame fills the skipped slots instead.
  const bool previous_here = s.have_frame && s.last.data_offset > segments_.back().movi_offset;
  // Example: length 10, frame 13, previous frame in this segment: three entries point to it, then
  // the new frame gets one, and length becomes 14.
  if (previous_here)
    for (uint64_t i = 0; i < repeats; ++i) slot(s.last);
  if (!PutChunk(s, data, bytes, key, false, 0)) return false;
  // Otherwise the new frame's data stands for the skipped slots too, giving it repeats + 1
  // entries.
  if (!previous_here)
    for (uint64_t i = 0; i < repeats; ++i) slot(s.last);
  slot(s.last);
  s.length += repeats + 1;
  s.have_frame = true;
  return true;
}

bool Writer::AddAudio(int stream, const uint8_t* data, uint32_t bytes) {
  if (stream < 0 || size_t(stream) >= streams_.size() || streams_[stream].format.video) return false;
  if (bytes == 0) return true;
  Stream& s = streams_[stream];
  if (!MakeRoom(8 + Padded(bytes) + 24)) return false;
  // A null data writes silence: byte 14 of the WAVEFORMATEX is the low byte of wBitsPerSample, and
  // 8-bit PCM is silent at 0x80.
  if (!PutChunk(s, data, bytes, true, data == nullptr, s.format.format.size() >= 16 &&
                                                           s.format.format[14] == 8 ? 0x80 : 0))
    return false;
  Record(s, s.last);
  s.bytes += bytes;
  // Length in blocks, as strh's scale is block_align.
  s.length = s.bytes / s.format.block_align;
  return true;
}

bool Writer::AddSilence(int stream, uint64_t bytes) {
  if (stream < 0 || size_t(stream) >= streams_.size() || streams_[stream].format.video) return false;
  const Stream& s = streams_[stream];
  // MPEG audio: silent frames (zero bytes would be no audio at all, and the stream would
  // lose its place in time).
  std::vector<uint8_t> coded;
  // Layer2Silence returns false for formats it does not code, then the PCM path below fills the
  // gap.
  if (mpeg::Layer2Silence(s.format.format.data(), s.format.format.size(), bytes, &coded))
    return coded.empty() || AddAudio(stream, coded.data(), uint32_t(coded.size()));
  // One-second chunks of whole blocks.
  uint64_t chunk = std::max<uint64_t>(s.format.avg_bytes - s.format.avg_bytes % s.format.block_align,
                                      s.format.block_align);
  while (bytes > 0) {
    uint64_t n = std::min(bytes, chunk);
    if (!AddAudio(stream, nullptr, uint32_t(n))) return false;
    bytes -= n;
  }
  return true;
}

bool Writer::Finish() {
  if (!begun_ || finished_ || failed_) return false;
  // Set before closing, so any Add after a failed Finish is still refused by MakeRoom.
  finished_ = true;
  if (!CloseSegment()) return false;
  std::vector<uint8_t> headers = Headers();
  // The headers now carry the super indexes, counts and first segment sizes; they overwrite the
  // placeholders at offset 0.
  if (!sink_->Seek(0) || !sink_->Write(headers.data(), headers.size()) || !sink_->Seek(end_)) {
    failed_ = true;
    return false;
  }
  return true;
}

}  // namespace avi
