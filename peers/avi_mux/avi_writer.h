// Writes an AVI file (RIFF "AVI " with OpenDML extensions) from video frames and audio bytes:
// "hdrl" with one "strl" per stream (strh, strf, a super index "indx") and "odml"; then
// "movi" with the chunks. Each RIFF segment holds at most Limits::segment_bytes; later
// segments are RIFF "AVIX". Every segment ends with one standard index ("ix##") per stream,
// which the super indexes list; the first segment also has the legacy "idx1". Headers are
// written first with placeholders and rewritten with the final counts by Finish. Pure: no
// <windows.h>; the bytes go to a ByteSink.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "peers/common/byte_sink.h"

namespace avi {

// Sequential writes with seeks back to patch headers.
using ByteSink = peers::ByteSink;

struct StreamFormat {
  bool video = true;
  // Video: the BITMAPINFOHEADER (with any colour table); audio: the WAVEFORMATEX.
  std::vector<uint8_t> format;
  int64_t frame_time = 0;  // video: 100-ns units per frame (> 0)
  uint32_t block_align = 0, avg_bytes = 0;  // audio (> 0)
};

struct Limits {
  uint64_t segment_bytes = 1u << 30;  // a RIFF segment, as OpenDML readers expect
  uint32_t super_index_entries = 256;  // segments a stream can have (256 GB at 1 GB each)
};

// Frame rate as strh's rate / scale: whole frame rates exactly (15 fps from 666666), others
// as 10^7 / frame_time reduced.
void VideoRate(int64_t frame_time, uint32_t* rate, uint32_t* scale);
// The frame slot of a sample starting at start (nearest slot, never negative).
int64_t FrameSlot(int64_t start, int64_t frame_time);
// Silence to insert before audio starting at start when written bytes are already in the
// file: the gap in whole blocks when it exceeds 20 ms (at most 60 s), else 0. AVI keeps no
// audio times, so a sound card that starts late would otherwise play early throughout; the
// capture times its buffers back to back, so any gap is real.
uint64_t AudioGapBytes(int64_t start, uint64_t written, uint32_t block_align, uint32_t avg_bytes);
// The other way round: bytes at the front of audio starting at start that the written bytes
// already reach past (a sound card that delivers faster than its times say), in whole blocks
// when over 5 ms, else 0. Left out, they keep the sound from drifting behind the picture.
uint64_t AudioOverlapBytes(int64_t start, uint64_t written, uint32_t block_align, uint32_t avg_bytes);

class Writer {
 public:
  Writer(ByteSink* sink, const std::vector<StreamFormat>& streams, Limits limits = Limits());

  // Writes the headers and opens the first "movi". False when a stream is unusable or the
  // sink fails.
  bool Begin();
  // The frame of slot frame (0 = the stream's start). Slots skipped since the previous frame
  // show that frame again (index entries only); a slot not after the previous one is taken
  // as the next slot.
  bool AddVideo(int stream, int64_t frame, const uint8_t* data, uint32_t bytes, bool key);
  bool AddAudio(int stream, const uint8_t* data, uint32_t bytes);
  // Silence: zero samples (PCM: 0x80 for 8-bit, else 0), or silent frames of a Layer II
  // stream (WAVE_FORMAT_MPEG), as many whole frames as come nearest to bytes.
  bool AddSilence(int stream, uint64_t bytes);
  // Closes the last segment and rewrites the headers. The file is complete afterwards.
  bool Finish();

  bool Failed() const { return failed_; }
  // No room for more (super indexes full): further data is refused.
  bool Full() const { return full_; }
  uint64_t Frames(int stream) const;        // video: frames in the file
  uint64_t AudioBytes(int stream) const;    // audio: bytes in the file
  uint64_t FileBytes() const { return end_; }
  int Segments() const { return static_cast<int>(segments_.size()); }

 private:
  struct IndexEntry {
    uint64_t data_offset;  // absolute offset of the chunk's data
    uint32_t size;
    bool key;
  };
  struct SuperEntry {
    uint64_t offset;
    uint32_t size, duration;
  };
  struct Stream {
    StreamFormat format;
    uint32_t chunk_id = 0;
    uint64_t length = 0;  // frames or audio blocks
    uint64_t bytes = 0;
    uint32_t max_chunk = 0;
    std::vector<IndexEntry> index;  // entries of the current segment
    std::vector<SuperEntry> super;
    bool have_frame = false;
    IndexEntry last{};  // the previous video frame, repeated into skipped slots
  };
  struct Segment {
    uint64_t riff_offset, movi_offset;  // offsets of "RIFF" and of the movi "LIST"
    uint32_t riff_size, movi_size;      // set when the segment is closed
  };
  struct LegacyEntry {
    uint32_t chunk_id, flags, offset, size;
  };

  bool Put(const void* data, size_t bytes);
  bool PutChunk(Stream& s, const uint8_t* data, uint32_t bytes, bool key, bool fill, uint8_t fill_byte);
  bool MakeRoom(uint64_t chunk_bytes);
  bool CloseSegment();
  bool OpenSegment();
  void Record(Stream& s, const IndexEntry& e);
  std::vector<uint8_t> Headers() const;
  uint64_t HeaderBytes() const;
  uint64_t PendingIndexBytes() const;

  ByteSink* sink_;
  std::vector<Stream> streams_;
  Limits limits_;
  std::vector<Segment> segments_;
  std::vector<LegacyEntry> legacy_;  // idx1 of the first segment
  uint64_t end_ = 0;                 // the file's size so far (writes go there)
  uint64_t first_riff_frames_ = 0;   // video frames of stream 0 in the first segment
  uint32_t max_chunk_ = 0;
  bool begun_ = false, finished_ = false, failed_ = false, full_ = false;
};

}  // namespace avi
