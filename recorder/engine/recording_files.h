// Files of a recording: the segment files of a paused Windows Media recording and the small
// file operations the recording control needs.
#pragma once
#include <cstdint>
#include <string>

// "<Recording Folder>\Kel_Paused.wmv": the segments recorded before the last pause, joined.
std::string JoinedFilePath();
// "<Recording Folder>\Kel_Merged.wmv": clipweld's output while it joins a segment.
std::string MergeFilePath();

// The file's length, opened read-only while others may read and write it (a running writer).
// False when it cannot be opened.
bool RecordingFileLength(const char* path, uint64_t& bytes);
// Length, or 0 when the file cannot be opened.
uint64_t RecordingFileLengthOrZero(const char* path);
// How long the recording plays (100-ns units) by its file's header; -1 when it cannot be read.
int64_t RecordingFileDuration(const char* path);
bool OpenableForReading(const char* path);
bool FileExists(const char* path);
// Deletes the file when it exists; true when none is left.
bool DeleteIfPresent(const char* path);
// Gives the file a new name in the same folder; false when it did not move.
bool RenameFile(const char* from, const char* to);
// Moves the file over the target, replacing it in one step; false when nothing changed.
bool ReplaceFile(const char* from, const char* to);

// Keeps a file left behind by an earlier, unfinished recording under a free name beside it
// (a "[n]" counter), so that a new recording can use the name. The path it now has.
std::string KeepLeftover(const char* path);
