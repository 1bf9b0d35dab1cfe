#include "peers/avi_mux/avi_writer.h"
#include "tests/support/avi_formats.h"
#include "tests/support/memory_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

using MemorySink = MemoryBytes;

uint32_t U32(const std::vector<uint8_t>& b, uint64_t at) {
  return uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8 | uint32_t(b.at(at + 2)) << 16 |
         uint32_t(b.at(at + 3)) << 24;
}
uint64_t U64(const std::vector<uint8_t>& b, uint64_t at) { return U32(b, at) | uint64_t(U32(b, at + 4)) << 32; }
std::string Tag(const std::vector<uint8_t>& b, uint64_t at) {
  return std::string(reinterpret_cast<const char*>(&b.at(at)), 4);
}

avi::StreamFormat Video(int width, int height, int64_t frame_time) { return AviVideo(width, height, frame_time); }
avi::StreamFormat Pcm(uint16_t channels, uint32_t rate, uint16_t bits) { return AviPcm(channels, rate, bits); }

// What a reader finds in the file: every RIFF segment, the headers and all three indexes.
struct Parsed {
  struct Strl {
    std::string type;
    uint32_t scale = 0, rate = 0, length = 0, sample_size = 0;
    std::vector<std::pair<uint64_t, uint32_t>> super;  // ix chunk offset, its size
  };
  std::vector<std::string> riff_types;
  uint32_t usec_per_frame = 0, total_frames = 0, streams = 0, width = 0, height = 0;
  uint32_t dml_total_frames = 0;
  std::vector<Strl> strl;
  std::map<std::string, int> chunks;      // chunk ids in all movi lists
  std::map<std::string, int> ix_entries;  // entries of all standard indexes, by chunk id
  int idx1_entries = 0;
  std::string error;
};

Parsed Parse(const std::vector<uint8_t>& b) {
  Parsed p;
  uint64_t at = 0;
  while (at + 12 <= b.size()) {
    if (Tag(b, at) != "RIFF") {
      p.error = "no RIFF at " + std::to_string(at);
      return p;
    }
    uint64_t riff_end = at + 8 + U32(b, at + 4);
    if (riff_end > b.size()) {
      p.error = "RIFF beyond the file";
      return p;
    }
    p.riff_types.push_back(Tag(b, at + 8));
    uint64_t movi_data = 0;
    for (uint64_t c = at + 12; c + 8 <= riff_end;) {
      std::string id = Tag(b, c);
      uint64_t size = U32(b, c + 4), body = c + 8;
      if (id == "LIST" && Tag(b, body) == "hdrl") {
        for (uint64_t h = body + 4; h < body + size;) {
          std::string hid = Tag(b, h);
          uint32_t hsize = U32(b, h + 4);
          if (hid == "avih") {
            p.usec_per_frame = U32(b, h + 8);
            p.total_frames = U32(b, h + 8 + 16);
            p.streams = U32(b, h + 8 + 24);
            p.width = U32(b, h + 8 + 32);
            p.height = U32(b, h + 8 + 36);
          } else if (hid == "LIST" && Tag(b, h + 8) == "strl") {
            Parsed::Strl s;
            for (uint64_t k = h + 12; k < h + 8 + hsize;) {
              std::string kid = Tag(b, k);
              uint32_t ksize = U32(b, k + 4);
              if (kid == "strh") {
                s.type = Tag(b, k + 8);
                s.scale = U32(b, k + 8 + 20);
                s.rate = U32(b, k + 8 + 24);
                s.length = U32(b, k + 8 + 32);
                s.sample_size = U32(b, k + 8 + 44);
              } else if (kid == "indx") {
                uint32_t n = U32(b, k + 8 + 4);
                for (uint32_t i = 0; i < n; ++i)
                  s.super.push_back({U64(b, k + 8 + 24 + 16 * i), U32(b, k + 8 + 24 + 16 * i + 8)});
              }
              k += 8 + ksize + (ksize & 1);
            }
            p.strl.push_back(s);
          } else if (hid == "LIST" && Tag(b, h + 8) == "odml") {
            p.dml_total_frames = U32(b, h + 12 + 8);
          }
          h += 8 + hsize + (hsize & 1);
        }
      } else if (id == "LIST" && Tag(b, body) == "movi") {
        movi_data = body;
        for (uint64_t m = body + 4; m + 8 <= body + size;) {
          std::string mid = Tag(b, m);
          uint32_t msize = U32(b, m + 4);
          if (mid.compare(0, 2, "ix") == 0) {
            uint32_t n = U32(b, m + 8 + 4);
            std::string chunk = Tag(b, m + 8 + 8);
            uint64_t base = U64(b, m + 8 + 12);
            for (uint32_t i = 0; i < n; ++i) {
              uint64_t data = base + U32(b, m + 8 + 24 + 8 * i);
              if (Tag(b, data - 8) != chunk) p.error = "ix entry does not point at " + chunk;
              ++p.ix_entries[chunk];
            }
          } else {
            ++p.chunks[mid];
          }
          m += 8 + msize + (msize & 1);
        }
      } else if (id == "idx1") {
        for (uint64_t e = body; e + 16 <= body + size; e += 16) {
          std::string ck = Tag(b, e);
          if (Tag(b, movi_data + U32(b, e + 8)) != ck) p.error = "idx1 entry does not point at " + ck;
          ++p.idx1_entries;
        }
      }
      c = body + size + (size & 1);
    }
    at = riff_end;
  }
  if (at != b.size() && p.error.empty()) p.error = "bytes after the last RIFF";
  return p;
}

TEST(AviWriter, VideoAndAudioFileHasConsistentHeadersAndIndexes) {
  MemorySink sink;
  avi::Writer w(&sink, {Video(4, 2, 666666), Pcm(2, 44100, 16)});
  ASSERT_TRUE(w.Begin());
  std::vector<uint8_t> frame(24, 7), audio(11760, 1);  // 4x2 RGB24; 1/15 s of audio
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(w.AddVideo(0, i, frame.data(), uint32_t(frame.size()), true));
    ASSERT_TRUE(w.AddAudio(1, audio.data(), uint32_t(audio.size())));
  }
  ASSERT_TRUE(w.AddVideo(0, 6, frame.data(), uint32_t(frame.size()), true));  // slots 3..5 skipped
  ASSERT_TRUE(w.AddSilence(1, 400));
  ASSERT_TRUE(w.Finish());
  EXPECT_EQ(sink.bytes.size(), w.FileBytes());

  Parsed p = Parse(sink.bytes);
  ASSERT_EQ("", p.error);
  ASSERT_EQ(std::vector<std::string>{"AVI "}, p.riff_types);
  EXPECT_EQ(66666u, p.usec_per_frame);
  EXPECT_EQ(7u, p.total_frames);  // the skipped slots count as frames
  EXPECT_EQ(7u, p.dml_total_frames);
  EXPECT_EQ(2u, p.streams);
  EXPECT_EQ(4u, p.width);
  EXPECT_EQ(2u, p.height);
  ASSERT_EQ(2u, p.strl.size());
  EXPECT_EQ("vids", p.strl[0].type);
  EXPECT_EQ(15u, p.strl[0].rate);  // 666666 units per frame are 15 fps
  EXPECT_EQ(1u, p.strl[0].scale);
  EXPECT_EQ(7u, p.strl[0].length);
  EXPECT_EQ("auds", p.strl[1].type);
  EXPECT_EQ(4u, p.strl[1].scale);
  EXPECT_EQ(176400u, p.strl[1].rate);
  EXPECT_EQ(4u, p.strl[1].sample_size);
  EXPECT_EQ((3 * 11760 + 400) / 4u, p.strl[1].length);
  // Four frames written, seven entries; audio in three chunks and one of silence.
  EXPECT_EQ(4, p.chunks["00dc"]);
  EXPECT_EQ(4, p.chunks["01wb"]);
  EXPECT_EQ(7, p.ix_entries["00dc"]);
  EXPECT_EQ(4, p.ix_entries["01wb"]);
  EXPECT_EQ(11, p.idx1_entries);
  for (const auto& s : p.strl) {
    ASSERT_EQ(1u, s.super.size());
    EXPECT_EQ("ix", Tag(sink.bytes, s.super[0].first).substr(0, 2));
  }
  EXPECT_EQ(1, w.Segments());
}

TEST(AviWriter, LongRecordingsContinueInAvixSegments) {
  MemorySink sink;
  avi::Limits limits;
  limits.segment_bytes = 24 * 1024;  // a few frames per segment
  avi::Writer w(&sink, {Video(32, 32, 400000), Pcm(1, 8000, 8)}, limits);
  ASSERT_TRUE(w.Begin());
  std::vector<uint8_t> frame(32 * 32 * 3, 9), audio(320, 0x80);
  // Frames that come a slot late: inside segments (i = 8, 17, 26, 35) and as the first frame of
  // a new segment (i = 4, 11, 18, ...), where the index cannot point back at the frame before.
  // Every ix entry is checked to hit a chunk of its stream.
  for (int i = 0; i < 40; ++i) {
    const int slot = i + (i + 3) / 7 + (i + 1) / 9;
    ASSERT_TRUE(w.AddVideo(0, slot, frame.data(), uint32_t(frame.size()), i % 10 == 0));
    ASSERT_TRUE(w.AddAudio(1, audio.data(), uint32_t(audio.size())));
  }
  ASSERT_TRUE(w.Finish());
  Parsed p = Parse(sink.bytes);
  ASSERT_EQ("", p.error);
  ASSERT_GT(p.riff_types.size(), 3u);
  EXPECT_EQ("AVI ", p.riff_types[0]);
  for (size_t i = 1; i < p.riff_types.size(); ++i) EXPECT_EQ("AVIX", p.riff_types[i]);
  EXPECT_EQ(int(p.riff_types.size()), w.Segments());
  EXPECT_EQ(50u, p.dml_total_frames);
  EXPECT_LT(p.total_frames, 50u);  // the first segment's frames only
  EXPECT_EQ(int(p.total_frames), p.idx1_entries / 2);
  EXPECT_EQ(50, p.ix_entries["00dc"]);
  EXPECT_EQ(40, p.ix_entries["01wb"]);
  EXPECT_EQ(p.riff_types.size(), p.strl[0].super.size());
  EXPECT_EQ(25u, p.strl[0].rate);
}

TEST(AviWriter, FullSuperIndexRefusesMoreButLeavesAWellFormedFile) {
  MemorySink sink;
  avi::Limits limits;
  limits.segment_bytes = 16 * 1024;
  limits.super_index_entries = 3;
  avi::Writer w(&sink, {Video(32, 32, 1000000)}, limits);
  ASSERT_TRUE(w.Begin());
  std::vector<uint8_t> frame(32 * 32 * 3, 1);
  int written = 0;
  for (int i = 0; i < 100; ++i)
    if (w.AddVideo(0, i, frame.data(), uint32_t(frame.size()), true)) ++written;
  EXPECT_TRUE(w.Full());
  EXPECT_FALSE(w.Failed());
  EXPECT_LT(written, 100);
  ASSERT_TRUE(w.Finish());
  Parsed p = Parse(sink.bytes);
  ASSERT_EQ("", p.error);
  EXPECT_EQ(3u, p.strl[0].super.size());
  EXPECT_EQ(uint32_t(written), p.dml_total_frames);
}

TEST(AviWriter, UnusableStreamsAndFailingSinksAreRefused) {
  MemorySink sink;
  avi::StreamFormat no_rate = Video(8, 8, 0);
  avi::StreamFormat no_align = Pcm(2, 44100, 16);
  no_align.block_align = 0;
  avi::StreamFormat short_format = Video(8, 8, 400000);
  short_format.format.resize(20);
  EXPECT_FALSE(avi::Writer(&sink, {}).Begin());
  EXPECT_FALSE(avi::Writer(&sink, {no_rate}).Begin());
  EXPECT_FALSE(avi::Writer(&sink, {no_align}).Begin());
  EXPECT_FALSE(avi::Writer(&sink, {short_format}).Begin());

  avi::Writer w(&sink, {Video(8, 8, 400000)});
  ASSERT_TRUE(w.Begin());
  std::vector<uint8_t> frame(8 * 8 * 3);
  EXPECT_FALSE(w.AddAudio(0, frame.data(), 4));  // not an audio stream
  EXPECT_FALSE(w.AddVideo(1, 0, frame.data(), 4, true));
  sink.failAt = 0;  // every write fails from now on
  EXPECT_FALSE(w.AddVideo(0, 0, frame.data(), uint32_t(frame.size()), true));
  EXPECT_TRUE(w.Failed());
  EXPECT_FALSE(w.Finish());
}

TEST(AviWriter, TimingHelpers) {
  uint32_t rate = 0, scale = 0;
  struct RateCase {
    int64_t frame_time;
    uint32_t rate, scale;
  } rates[] = {{666666, 15, 1}, {333333, 30, 1}, {1000000, 10, 1}, {400000, 25, 1},
               {417083, 10000000, 417083}, {1250000, 8, 1}};
  for (const RateCase& c : rates) {
    avi::VideoRate(c.frame_time, &rate, &scale);
    EXPECT_EQ(c.rate, rate) << c.frame_time;
    EXPECT_EQ(c.scale, scale) << c.frame_time;
  }
  EXPECT_EQ(0, avi::FrameSlot(-5, 666666));
  EXPECT_EQ(0, avi::FrameSlot(300000, 666666));
  EXPECT_EQ(1, avi::FrameSlot(666666, 666666));
  EXPECT_EQ(3, avi::FrameSlot(2000000, 666666));
  // Audio starting 1.5 s in: that much silence first; so for 100 ms (a sound card a buffer
  // late would otherwise put the sound early all through); rounding is left alone.
  EXPECT_EQ(264600u, avi::AudioGapBytes(15000000, 0, 4, 176400));
  EXPECT_EQ(17640u, avi::AudioGapBytes(1000000, 0, 4, 176400));    // 100 ms
  EXPECT_EQ(0u, avi::AudioGapBytes(150000, 0, 4, 176400));         // 15 ms
  EXPECT_EQ(0u, avi::AudioGapBytes(1000000, 17000, 4, 176400));    // 3 ms short of it
  EXPECT_EQ(0u, avi::AudioGapBytes(15000000, 264000, 4, 176400));  // already there
  EXPECT_EQ(176400u * 60, avi::AudioGapBytes(10000000000LL, 0, 4, 176400));  // capped
  EXPECT_EQ(0u, avi::AudioGapBytes(15000000, 0, 0, 176400));
  // Audio whose times say it starts before what is written ends: the part already covered is
  // left out when over 5 ms, so the sound does not drift behind the picture.
  EXPECT_EQ(17640u, avi::AudioOverlapBytes(1000000, 35280, 4, 176400));  // 100 ms ahead
  EXPECT_EQ(0u, avi::AudioOverlapBytes(1000000, 17640 + 528, 4, 176400));  // 3 ms: left alone
  EXPECT_EQ(0u, avi::AudioOverlapBytes(1000000, 17640, 4, 176400));       // exactly there
  EXPECT_EQ(0u, avi::AudioOverlapBytes(1000000, 0, 4, 176400));           // a gap, not an overlap
  EXPECT_EQ(800u, avi::AudioOverlapBytes(0, 802, 4, 8000));               // whole blocks
  EXPECT_EQ(0u, avi::AudioOverlapBytes(1000000, 35280, 0, 176400));
}

}  // namespace
