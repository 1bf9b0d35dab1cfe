// How long a finished recording plays, read from the start of its file (pure core): the play
// duration of an ASF file's header, or the frames and frame time of an AVI file's main header
// (the OpenDML frame count when there is one). The recorder checks a segment join by it.
#pragma once
#include <cstddef>
#include <cstdint>

// Bytes of the file's start that hold what RecordingDuration reads.
constexpr size_t kRecordingHeadBytes = 64 * 1024;

// The duration in 100-ns units, or -1 when the bytes are neither, or cut off before it.
int64_t RecordingDuration(const uint8_t* head, size_t size);
