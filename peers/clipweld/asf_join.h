// Joining two ASF files of the same streams, as the paused segments of a Windows Media
// recording are (pure core): the second file's media objects follow the first file's, their
// times moved on by the first file's duration, written through the ASF writer's own muxer so
// that the result has that writer's layout (fresh header figures, object numbers and index).
#pragma once
#include <cstdint>
#include <string>

#include "peers/clipweld/asf_reader.h"
#include "peers/common/byte_sink.h"

namespace clipweld {

// Where the joined file goes: appended in order, then the header written again at offset 0.
using ByteSink = peers::ByteSink;

struct JoinResult {
  enum Failure { kNone, kFirstInput, kSecondInput, kDifferentStreams, kOutput };
  Failure failure = kNone;
  std::string error;
  uint64_t objects[2] = {0, 0};  // media objects taken from each input
  int64_t offset = 0;            // 100-ns the second input was moved by
  bool ok() const { return failure == kNone; }
};

// keepAudio false leaves the audio streams out (a file needs a video stream then).
JoinResult JoinAsf(ByteSource* first, ByteSource* second, ByteSink* out, bool keepAudio = true);

}  // namespace clipweld
