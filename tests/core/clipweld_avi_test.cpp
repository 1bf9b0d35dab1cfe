// clipweld's AVI joining: two segments as the AVI multiplexer writes them, joined and read back
// through their indexes (frame slots, repeated frames, key frames, audio padding), and the
// failures that must leave no output behind.
#include <gtest/gtest.h>

#include <cstring>

#include "peers/avi_mux/avi_writer.h"
#include "peers/clipweld/avi_join.h"
#include "peers/codec/layer2_stream.h"
#include "peers/clipweld/avi_reader.h"
#include "recorder/engine/recording_duration.h"
#include "tests/support/avi_formats.h"
#include "tests/support/memory_bytes.h"

using namespace clipweld;

namespace {

constexpr int64_t kFrame = 1000000;  // 10 fps
constexpr uint32_t kAudioPerFrame = 1600;  // 100 ms of 8 kHz mono 16-bit

avi::StreamFormat Video(uint32_t fourcc = 0x34504D46) {  // "FMP4"
  return AviVideo(16, 16, kFrame, fourcc);
}
avi::StreamFormat Pcm() { return AviPcm(1, 8000, 16); }

struct Frame {
  int64_t slot;
  uint32_t number;
  bool key;
};

// A segment: frames that carry their number, every third a key frame; each frame brings
// 100 ms of audio whose samples carry the frame's number, except that the last audioShort
// frames bring none (audio ending before the video, as when a segment is cut).
std::vector<uint8_t> Segment(const std::vector<Frame>& frames, int audioShort = 0,
                             avi::StreamFormat video = Video()) {
  MemoryBytes out;
  avi::Writer w(&out, {video, Pcm()});
  EXPECT_TRUE(w.Begin());
  for (size_t i = 0; i < frames.size(); ++i) {
    const Frame& f = frames[i];
    std::vector<uint8_t> data(8, uint8_t(f.number));
    std::memcpy(data.data(), &f.number, 4);
    EXPECT_TRUE(w.AddVideo(0, f.slot, data.data(), uint32_t(data.size()), f.key));
    if (int(i) < int(frames.size()) - audioShort) {
      std::vector<uint8_t> audio(kAudioPerFrame, uint8_t(f.number));
      EXPECT_TRUE(w.AddAudio(1, audio.data(), kAudioPerFrame));
    }
  }
  EXPECT_TRUE(w.Finish());
  return out.bytes;
}

std::vector<Frame> Numbered(int count, uint32_t first) {
  std::vector<Frame> frames;
  for (int i = 0; i < count; ++i) frames.push_back({i, first + uint32_t(i), i % 3 == 0});
  return frames;
}

// Each slot's frame number, read back through the joined file's index.
struct Read {
  AviInfo info;
  std::vector<uint32_t> slotNumbers;
  std::vector<bool> slotKeys;
  std::vector<uint8_t> audio;
};

Read ReadBack(MemoryBytes& file) {
  Read r;
  std::string error;
  EXPECT_TRUE(ReadAvi(&file, &r.info, &error)) << error;
  for (const AviChunk& c : r.info.chunks) {
    std::vector<uint8_t> data(c.size);
    EXPECT_TRUE(file.Read(c.offset, data.data(), c.size));
    if (r.info.streams[c.stream].video) {
      uint32_t number = 0;
      std::memcpy(&number, data.data(), 4);
      // Slots a chunk does not start show the frame before them.
      while (!r.slotNumbers.empty() && int64_t(r.slotNumbers.size()) < c.slot) {
        r.slotNumbers.push_back(r.slotNumbers.back());
        r.slotKeys.push_back(r.slotKeys.back());
      }
      r.slotNumbers.push_back(number);
      r.slotKeys.push_back(c.key);
    } else {
      r.audio.insert(r.audio.end(), data.begin(), data.end());
    }
  }
  while (!r.slotNumbers.empty() && r.slotNumbers.size() < r.info.slots[0]) {
    r.slotNumbers.push_back(r.slotNumbers.back());
    r.slotKeys.push_back(r.slotKeys.back());
  }
  return r;
}

TEST(ClipweldAvi, SecondSegmentFollowsTheFirstSlotForSlotWithItsAudioAfterPadding) {
  // The first segment skips two slots (its source dropped frames) and its audio stops two
  // frames before its video.
  std::vector<Frame> first = {{0, 1, true}, {1, 2, false}, {4, 3, false}, {5, 4, true}, {6, 5, false}};
  MemoryBytes one(Segment(first, 2)), two(Segment(Numbered(4, 100))), out;
  const JoinResult r = JoinAvi(&one, &two, &out);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.offset, 7 * kFrame);
  EXPECT_EQ(r.objects[0], 5u + 3u);
  EXPECT_EQ(r.objects[1], 4u + 4u);

  Read joined = ReadBack(out);
  ASSERT_EQ(joined.info.streams.size(), 2u);
  EXPECT_EQ(joined.info.streams[0].format, Video().format);
  EXPECT_EQ(joined.info.streams[0].frame_time, kFrame);
  EXPECT_EQ(joined.info.streams[1].format, Pcm().format);
  // Skipped slots show the frame before them, as in the segment itself.
  EXPECT_EQ(joined.slotNumbers, (std::vector<uint32_t>{1, 2, 2, 2, 3, 4, 5, 100, 101, 102, 103}));
  EXPECT_EQ(joined.slotKeys, (std::vector<bool>{true, false, false, false, false, true, false, true,
                                                false, false, true}));
  MemoryBytes segment(Segment(first, 2));
  EXPECT_EQ(ReadBack(segment).slotNumbers, (std::vector<uint32_t>{1, 2, 2, 2, 3, 4, 5}));
  // Audio: three frames' worth, silence to 700 ms, then the second segment's.
  ASSERT_EQ(joined.audio.size(), 7u * kAudioPerFrame + 4u * kAudioPerFrame);
  EXPECT_EQ(joined.info.slots[1], joined.audio.size());
  EXPECT_EQ(joined.audio[3 * kAudioPerFrame - 1], 3);
  EXPECT_EQ(joined.audio[3 * kAudioPerFrame], 0);
  EXPECT_EQ(joined.audio[7 * kAudioPerFrame - 1], 0);
  EXPECT_EQ(joined.audio[7 * kAudioPerFrame], 100);
  EXPECT_EQ(joined.audio.back(), 103);

  // A join of the join goes on from there.
  MemoryBytes again(out.bytes), three(Segment(Numbered(2, 200))), out2;
  ASSERT_TRUE(JoinAvi(&again, &three, &out2).ok());
  Read twice = ReadBack(out2);
  ASSERT_EQ(twice.slotNumbers.size(), 13u);
  // The recorder's check of a join reads the durations from the files' headers.
  EXPECT_EQ(RecordingDuration(out.bytes.data(), out.bytes.size()), 11 * kFrame);
  EXPECT_EQ(RecordingDuration(out2.bytes.data(), out2.bytes.size()), 13 * kFrame);
  EXPECT_EQ(twice.slotNumbers[11], 200u);
  EXPECT_EQ(twice.audio.size(), 13u * kAudioPerFrame);
}

TEST(ClipweldAvi, AudioThatStoppedLongBeforeTheVideoIsBridgedByTenSecondsAtMost) {
  // Audio only with the first frame; the video goes on for 20 s (its source repeated a frame).
  MemoryBytes one(Segment({{0, 1, true}, {200, 2, true}}, 1)), two(Segment(Numbered(1, 9))), out;
  ASSERT_TRUE(JoinAvi(&one, &two, &out).ok());
  Read joined = ReadBack(out);
  EXPECT_EQ(joined.slotNumbers.size(), 202u);
  EXPECT_EQ(joined.audio.size(), kAudioPerFrame + 10u * 16000 + kAudioPerFrame);
}

// Whole Layer II frames in a row from the start (sync word, MPEG-1 Layer II, length from the
// header); -1 when anything else is found.
int Layer2Frames(const std::vector<uint8_t>& audio) {
  static const int kKbps[] = {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0};
  static const int kRates[] = {44100, 48000, 32000, 0};
  int frames = 0;
  for (size_t at = 0; at < audio.size(); ++frames) {
    if (at + 4 > audio.size() || audio[at] != 0xFF || (audio[at + 1] & 0xFE) != 0xFC) return -1;
    const int kbps = kKbps[audio[at + 2] >> 4], rate = kRates[(audio[at + 2] >> 2) & 3];
    if (!kbps || !rate) return -1;
    at += size_t(144000 * kbps / rate + ((audio[at + 2] >> 1) & 1));
  }
  return frames;
}

// Segments of the "Windows Media MPEG4" format carry Layer II: the gap between the first
// segment's audio and the end of its video is filled with silent frames, so the second
// segment's sound starts with its picture.
TEST(ClipweldAvi, Layer2AudioIsPaddedWithSilentFramesToTheVideosEnd) {
  auto segment = [](int videoFrames, int audioMs) {
    mpeg::Layer2Stream coder;
    EXPECT_TRUE(coder.Open(44100, 2, 16, 128000));
    avi::StreamFormat audio;
    audio.video = false;
    audio.format = mpeg::Layer2WaveFormat(44100, 2, 128000);
    audio.block_align = 1;
    audio.avg_bytes = 16000;
    MemoryBytes out;
    avi::Writer w(&out, {Video(), audio});
    EXPECT_TRUE(w.Begin());
    for (int i = 0; i < videoFrames; ++i) {
      std::vector<uint8_t> data(8, uint8_t(i));
      EXPECT_TRUE(w.AddVideo(0, i, data.data(), 8, i == 0));
    }
    std::vector<int16_t> pcm(size_t(44100 * audioMs / 1000) * 2, 3000);
    std::vector<mpeg::Layer2Frame> frames;
    coder.Add(reinterpret_cast<const uint8_t*>(pcm.data()), pcm.size() * 2, 0, &frames);
    coder.Flush(&frames);
    for (const auto& f : frames) EXPECT_TRUE(w.AddAudio(1, f.bytes.data(), uint32_t(f.bytes.size())));
    EXPECT_TRUE(w.Finish());
    return std::make_pair(out.bytes, int(frames.size()));
  };
  const auto first = segment(10, 500), second = segment(5, 500);  // 1 s and 0.5 s of video
  MemoryBytes one(first.first), two(second.first), out;
  ASSERT_TRUE(JoinAvi(&one, &two, &out).ok());
  Read joined = ReadBack(out);
  const int frames = Layer2Frames(joined.audio);
  ASSERT_GT(frames, 0) << "the joined audio is not whole Layer II frames";
  // The second segment's frames start within a frame of the first one's video end (1 s).
  const int before = frames - second.second;
  EXPECT_NEAR(before * 1152 / 44100.0, 1.0, 1152 / 44100.0) << before << " frames before the second segment";
  EXPECT_GT(before, first.second);
}

TEST(ClipweldAvi, VideoOnlyWhenAudioIsLeftOut) {
  MemoryBytes one(Segment(Numbered(3, 1))), two(Segment(Numbered(2, 10))), out;
  ASSERT_TRUE(JoinAvi(&one, &two, &out, false).ok());
  Read joined = ReadBack(out);
  ASSERT_EQ(joined.info.streams.size(), 1u);
  EXPECT_TRUE(joined.info.streams[0].video);
  EXPECT_EQ(joined.slotNumbers, (std::vector<uint32_t>{1, 2, 3, 10, 11}));
}

TEST(ClipweldAvi, InputsThatCannotBeJoinedFailWithTheirReason) {
  const std::vector<uint8_t> good = Segment(Numbered(3, 1));
  std::vector<uint8_t> cut(good.begin(), good.begin() + long(good.size() / 2));
  std::vector<uint8_t> notAvi(good);
  std::memcpy(&notAvi[8], "WAVE", 4);
  std::vector<uint8_t> badIndex(good);
  // The video's super index points its first standard index past the end of the file.
  for (size_t at = 0; at + 4 < badIndex.size(); ++at)
    if (std::memcmp(&badIndex[at], "indx", 4) == 0) {
      const uint64_t past = badIndex.size() + 100;
      std::memcpy(&badIndex[at + 8 + 24], &past, 8);
      break;
    }
  struct Case {
    const char* what;
    std::vector<uint8_t> first, second;
    JoinResult::Failure failure;
  } cases[] = {
      {"first cut off", cut, good, JoinResult::kFirstInput},
      {"second not AVI", good, notAvi, JoinResult::kSecondInput},
      {"index outside", badIndex, good, JoinResult::kFirstInput},
      {"other codec", good, Segment(Numbered(3, 1), 0, Video(0x44495658)), JoinResult::kDifferentStreams},
      {"empty", {}, good, JoinResult::kFirstInput},
  };
  for (const Case& c : cases) {
    MemoryBytes one(c.first), two(c.second), out;
    const JoinResult r = JoinAvi(&one, &two, &out);
    EXPECT_EQ(r.failure, c.failure) << c.what << ": " << r.error;
    EXPECT_FALSE(r.error.empty()) << c.what;
  }

  MemoryBytes one(good), two(good), out;
  out.failAt = 4096;
  EXPECT_EQ(JoinAvi(&one, &two, &out).failure, JoinResult::kOutput);
}

}  // namespace
