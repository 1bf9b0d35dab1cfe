// Joining two AVI files of the same streams, as the paused segments of a "Windows Media MPEG4"
// recording are (pure core): the second file's frames take the slots after the first file's,
// its audio follows the first file's audio padded with silence to the end of the first file's
// video, all written anew through the AVI multiplexer's writer.
#pragma once
#include "peers/clipweld/asf_join.h"

namespace clipweld {

// JoinResult's objects count the chunks taken from each input; offset is the 100-ns the
// second input was moved by. keepAudio false leaves the audio streams out.
JoinResult JoinAvi(ByteSource* first, ByteSource* second, ByteSink* out, bool keepAudio = true);

}  // namespace clipweld
