// What the recorder tells the user when a recording cannot be written, and the checks of the
// recordings folder before a recording (pure core).
#pragma once
#include <cstdint>
#include <string>

// kOther: a write failed for another reason; kGraphError: the graph ended the recording with an
// error that is no file error (a source that failed, say).
enum class WriteFailureCause { kDriveFull, kFolderGone, kNotWritable, kOther, kGraphError };

// What is known after a write failed: the Win32 error behind it (0 when unknown) and how the
// recordings folder looks now.
struct WriteFailureFacts {
  uint32_t hresult = 0;  // what the graph reported; 0 when unknown
  uint32_t error = 0;    // the Win32 error in it (Win32ErrorOf)
  bool folderExists = true;
  bool folderWritable = true;
  uint64_t freeBytes = UINT64_MAX;  // on the folder's drive; UINT64_MAX when unknown
};

// A drive with less than this free after a failed write is taken as full.
constexpr uint64_t kNearlyFullBytes = 1 << 20;

// The Win32 error carried by an HRESULT of the Win32 facility (0x8007xxxx), else 0.
uint32_t Win32ErrorOf(uint32_t hresult);
WriteFailureCause WriteFailureCauseOf(const WriteFailureFacts& facts);

// "0:12", "12:05", "1:02:03".
std::string PlayTimeText(int64_t seconds);
// The box: what happened, how long the saved part is (seconds < 0: unknown) and where it is.
// savedBytes 0: nothing could be kept.
// hresult: named for kGraphError.
std::string WriteFailureMessage(WriteFailureCause cause, uint32_t hresult, uint64_t savedBytes,
                                int64_t seconds, const std::string& path);
// The status line after such a stop, e.g. "Stopped: drive full, 11.98 MB saved".
std::string WriteFailureStatus(WriteFailureCause cause, uint64_t savedBytes);

// Bytes one minute takes at the set rates (kbit/s) of the streams that are recorded.
uint64_t BytesForOneMinute(int32_t videoKbps, int32_t audioKbps, int32_t audioOnly,
                           int32_t videoOnly);
// The checks at Record.
std::string FolderMissingMessage(const std::string& folder);
std::string FolderNotCreatedMessage(const std::string& folder);
std::string FolderNotWritableMessage(const std::string& folder);
std::string LowSpaceMessage(const std::string& drive, uint64_t freeBytes, uint64_t minuteBytes);
