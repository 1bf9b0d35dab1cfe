#include "peers/clipweld/avi_join.h"

#include <algorithm>

#include "peers/clipweld/avi_reader.h"

namespace clipweld {

namespace {

constexpr int64_t kSecond = 10000000;
constexpr uint32_t kMaxChunk = 256u << 20;  // no frame or audio chunk of ours comes near

JoinResult Failed(JoinResult::Failure failure, const std::string& error) {
  JoinResult r;
  r.failure = failure;
  r.error = error;
  return r;
}

bool SameStream(const avi::StreamFormat& a, const avi::StreamFormat& b) {
  return a.video == b.video && a.format == b.format && a.frame_time == b.frame_time;
}

class Joiner {
 public:
  Joiner(const AviInfo& one, ByteSink* out, bool keepAudio) : out_(out) {
    for (const avi::StreamFormat& s : one.streams) {
      map_.push_back(s.video || keepAudio ? int(streams_.size()) : -1);
      if (s.video || keepAudio) streams_.push_back(s);
      if (s.video && video_ < 0) video_ = int(map_.size()) - 1;
    }
  }

  JoinResult Run(const AviInfo& one, ByteSource* first, const AviInfo& two, ByteSource* second) {
    if (video_ < 0) return Failed(JoinResult::kDifferentStreams, "the inputs have no video stream");
    avi::Writer writer(out_, streams_);
    if (!writer.Begin()) return Failed(JoinResult::kOutput, "cannot write the output");
    JoinResult r;
    if (!Copy(one, first, 0, &writer, JoinResult::kFirstInput, &r.objects[0], &r)) return r;
    // The second input starts where the first one's video ends; audio is padded up to there.
    const uint64_t frames = one.slots[video_];
    const int64_t duration = int64_t(frames) * one.streams[video_].frame_time;
    for (size_t i = 0; i < one.streams.size(); ++i) {
      const avi::StreamFormat& s = one.streams[i];
      if (s.video || map_[i] < 0) continue;
      uint64_t want = uint64_t(duration) / kSecond * s.avg_bytes +
                      uint64_t(duration) % kSecond * s.avg_bytes / kSecond;
      want -= want % s.block_align;
      // A paused segment's audio ends a moment before its video; a longer gap is not that
      // (the audio stopped), and is bridged by ten seconds at most.
      const uint64_t most = 10ull * s.avg_bytes - 10ull * s.avg_bytes % s.block_align;
      if (want > one.slots[i] && !writer.AddSilence(map_[i], std::min(want - one.slots[i], most)))
        return Failed(JoinResult::kOutput, "cannot write the output");
    }
    if (!Copy(two, second, int64_t(frames), &writer, JoinResult::kSecondInput, &r.objects[1], &r))
      return r;
    // Slots after an input's last frame have no frame to come and fill them: the last frame is
    // written once more at the last slot, so the joined video keeps its full length.
    const uint64_t slots = frames + two.slots[video_];
    if (lastVideoSource_ && writer.Frames(map_[video_]) < slots) {
      const AviChunk& c = lastVideo_;
      buffer_.resize(c.size);
      if (c.size && !lastVideoSource_->Read(c.offset, buffer_.data(), c.size))
        return Failed(lastVideoSource_ == first ? JoinResult::kFirstInput : JoinResult::kSecondInput,
                      "cannot read a chunk");
      if (!writer.AddVideo(map_[video_], int64_t(slots) - 1, buffer_.data(), c.size, c.key))
        return Failed(JoinResult::kOutput, "cannot write the output");
    }
    if (!writer.Finish()) return Failed(JoinResult::kOutput, "cannot complete the output");
    r.offset = duration;
    return r;
  }

 private:
  // Every chunk of one input; inputFailure names that input when it cannot be read.
  bool Copy(const AviInfo& info, ByteSource* source, int64_t slotOffset, avi::Writer* writer,
            JoinResult::Failure inputFailure, uint64_t* copied, JoinResult* r) {
    for (const AviChunk& c : info.chunks) {
      const int to = map_[c.stream];
      if (to < 0) continue;
      if (c.size > kMaxChunk) {
        *r = Failed(inputFailure, "a chunk too big to copy");
        return false;
      }
      buffer_.resize(c.size);
      if (c.size && !source->Read(c.offset, buffer_.data(), c.size)) {
        *r = Failed(inputFailure, "cannot read a chunk");
        return false;
      }
      const bool ok = info.streams[c.stream].video
                          ? writer->AddVideo(to, slotOffset + c.slot, buffer_.data(), c.size, c.key)
                          : writer->AddAudio(to, buffer_.data(), c.size);
      if (!ok) {
        *r = Failed(JoinResult::kOutput, writer->Full() ? "the output is full" : "cannot write the output");
        return false;
      }
      ++*copied;
      if (c.stream == video_) {
        lastVideo_ = c;
        lastVideoSource_ = source;
      }
    }
    return true;
  }

  ByteSink* out_;
  std::vector<avi::StreamFormat> streams_;
  std::vector<int> map_;  // input stream -> output stream, -1 when left out
  int video_ = -1;        // the first video stream of the inputs
  std::vector<uint8_t> buffer_;
  AviChunk lastVideo_;                    // the last frame of that stream copied so far
  ByteSource* lastVideoSource_ = nullptr; // and the input it came from
};

}  // namespace

JoinResult JoinAvi(ByteSource* first, ByteSource* second, ByteSink* out, bool keepAudio) {
  AviInfo one, two;
  std::string error;
  if (!ReadAvi(first, &one, &error)) return Failed(JoinResult::kFirstInput, "input 1: " + error);
  if (!ReadAvi(second, &two, &error)) return Failed(JoinResult::kSecondInput, "input 2: " + error);
  if (one.streams.size() != two.streams.size())
    return Failed(JoinResult::kDifferentStreams, "the inputs have different numbers of streams");
  for (size_t i = 0; i < one.streams.size(); ++i)
    if (!SameStream(one.streams[i], two.streams[i]))
      return Failed(JoinResult::kDifferentStreams, "stream " + std::to_string(i) + " differs between the inputs");
  return Joiner(one, out, keepAudio).Run(one, first, two, second);
}

}  // namespace clipweld
