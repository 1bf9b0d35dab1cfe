// Reading an OpenDML AVI file, as the AVI multiplexer and vidgrab write it, for the segment
// joiner (pure core): each stream's header and format, and its chunks through the standard
// indexes that the stream's super index lists, so repeated frames keep their slots.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "peers/avi_mux/avi_writer.h"
#include "peers/clipweld/asf_reader.h"

namespace clipweld {

// One chunk of media data. A video chunk that fills several slots in a row (slots the source
// skipped show the frame before them) is listed once, with the first of its slots.
struct AviChunk {
  int stream = 0;
  uint64_t offset = 0;  // of the data, past the chunk header
  uint32_t size = 0;
  bool key = true;
  int64_t slot = 0;     // video: the frame slot
};

struct AviInfo {
  std::vector<avi::StreamFormat> streams;
  std::vector<uint64_t> slots;       // per stream: video frame slots, audio bytes
  std::vector<AviChunk> chunks;      // every stream's, in file order
};

// True when the file starts as a RIFF AVI file.
bool LooksLikeAvi(ByteSource* source);
// Reads the headers and every index. False with a reason when the file is not an AVI file of
// that kind, or an index points outside it.
bool ReadAvi(ByteSource* source, AviInfo* info, std::string* error);

}  // namespace clipweld
