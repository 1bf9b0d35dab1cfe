/*
 * Turns what is known after a failed write into a WriteFailureCause, then into the message box
 * text and the status line. It also builds the folder and free-space prompts shown at Record.
 * Cause selection and wording are separate: WriteFailureCauseOf decides, while Reason and
 * ShortReason word each cause. The byte counts are shown in megabytes of 1,048,576 bytes.
 */
#include "recorder/engine/write_failure_text.h"

#include <cstdio>

namespace {

// Win32 error codes (winerror.h), named here for the pure core.
constexpr uint32_t kFileNotFound = 2, kPathNotFound = 3, kAccessDenied = 5, kInvalidHandle = 6,
                   kWriteProtect = 19, kNotReady = 21, kHandleDiskFull = 39, kDevNotExist = 55,
                   kNetNameDeleted = 64, kDiskFull = 112, kDeviceRemoved = 1617,
                   kCrc = 23, kWriteFault = 29, kGenFailure = 31, kIoDevice = 1117;
// Compared against the whole HRESULT, because it is outside the Win32 facility and Win32ErrorOf
// returns 0 for it.
constexpr uint32_t kMediumFull = 0x80030070;  // STG_E_MEDIUMFULL

// Two decimals of 1,048,576-byte units: 12,562,432 bytes gives "11.98 MB".
std::string Megabytes(uint64_t bytes) {
  char text[64];
  snprintf(text, sizeof text, "%.2f MB", double(bytes) / 1048576.0);
  return text;
}

// Only kGraphError shows the code, such as "an error (0x80004005) ended it". kOther and any
// unlisted value fall through to the general sentence.
std::string Reason(WriteFailureCause cause, uint32_t hresult) {
  switch (cause) {
    case WriteFailureCause::kGraphError: {
      char text[64];
      snprintf(text, sizeof text, "an error (0x%08X) ended it", unsigned(hresult));
      return text;
    }
    case WriteFailureCause::kDriveFull: return "the drive is full";
    case WriteFailureCause::kFolderGone: return "its folder or drive is gone";
    case WriteFailureCause::kNotWritable: return "its folder can no longer be written";
    case WriteFailureCause::kOther: break;
  }
  return "the file could not be written";
}

const char* ShortReason(WriteFailureCause cause) {
  switch (cause) {
    case WriteFailureCause::kDriveFull: return "drive full";
    case WriteFailureCause::kFolderGone: return "folder gone";
    case WriteFailureCause::kNotWritable: return "folder not writable";
    case WriteFailureCause::kGraphError: return "error";
    case WriteFailureCause::kOther: break;
  }
  return "write failed";
}

const char kChooseAnother[] = ". Click OK to continue and choose a folder to save recordings";

}  // namespace

// 0x80070070 keeps its low word, 0x70 = 112, disk full. 0x80030070 has another facility and gives
// 0.
uint32_t Win32ErrorOf(uint32_t hresult) {
  return (hresult & 0xFFFF0000u) == 0x80070000u ? (hresult & 0xFFFFu) : 0;
}

// Order decides ties. A missing folder wins over every error code, then a full drive, then lack of
// write access, then the specific codes. Error 5 with the folder gone is kFolderGone. Unknown free
// space is UINT64_MAX and never counts as full. Error 0 with an existing, writable folder ends as
// kGraphError.
WriteFailureCause WriteFailureCauseOf(const WriteFailureFacts& f) {
  if (!f.folderExists) return WriteFailureCause::kFolderGone;
  if (f.error == kDiskFull || f.error == kHandleDiskFull || f.hresult == kMediumFull ||
      f.freeBytes < kNearlyFullBytes)
    return WriteFailureCause::kDriveFull;
  if (f.error == kAccessDenied || f.error == kWriteProtect || !f.folderWritable)
    return WriteFailureCause::kNotWritable;
  switch (f.error) {
    case kFileNotFound: case kPathNotFound: case kInvalidHandle: case kNotReady:
    case kDevNotExist: case kNetNameDeleted: case kDeviceRemoved:
      return WriteFailureCause::kFolderGone;
    case kCrc: case kWriteFault: case kGenFailure: case kIoDevice:
      return WriteFailureCause::kOther;
    default:
      return WriteFailureCause::kGraphError;
  }
}

// Negative input shows "0:00". 725 seconds gives "12:05", and 3723 seconds shows hours as
// "1:02:03".
std::string PlayTimeText(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  char text[48];
  const long long h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
  if (h)
    snprintf(text, sizeof text, "%lld:%02lld:%02lld", h, m, s);
  else
    snprintf(text, sizeof text, "%lld:%02lld", m, s);
  return text;
}

std::string WriteFailureMessage(WriteFailureCause cause, uint32_t hresult, uint64_t savedBytes,
                                int64_t seconds, const std::string& path) {
  std::string text = "The recording stopped: " + Reason(cause, hresult) + ".";
  // With nothing saved, no length or size is given.
  if (savedBytes == 0) return text + " Nothing could be saved in " + path + ".";
  text += " The part recorded before";
  // For 75 seconds and 2,097,152 bytes this reads "The part recorded before, 1:15 long (2.00 MB),
  // is saved in …".
  if (seconds >= 0)
    text += ", " + PlayTimeText(seconds) + " long (" + Megabytes(savedBytes) + "),";
  else
    text += " (" + Megabytes(savedBytes) + ")";
  return text + " is saved in " + path + ".";
}

std::string WriteFailureStatus(WriteFailureCause cause, uint64_t savedBytes) {
  return std::string("Stopped: ") + ShortReason(cause) + ", " + Megabytes(savedBytes) + " saved";
}

// A stream counts only if it is recorded and its rate is positive. For 2000 video and 128 audio
// with both streams: 2128 × 1000 / 8 × 60 = 15,960,000 bytes.
uint64_t BytesForOneMinute(int32_t videoKbps, int32_t audioKbps, int32_t audioOnly,
                           int32_t videoOnly) {
  uint64_t kbps = 0;
  if (!audioOnly && videoKbps > 0) kbps += uint64_t(videoKbps);
  if (!videoOnly && audioKbps > 0) kbps += uint64_t(audioKbps);
  return kbps * 1000 / 8 * 60;
}

std::string FolderMissingMessage(const std::string& folder) {
  return "The recording folder " + folder + " cannot be found" + kChooseAnother;
}

std::string FolderNotCreatedMessage(const std::string& folder) {
  return "The recording folder " + folder + " cannot be created" + kChooseAnother;
}

std::string FolderNotWritableMessage(const std::string& folder) {
  return "The recording folder " + folder + " cannot be written" + kChooseAnother;
}

// Sizes use the same megabyte units as the other messages. The question form lets the caller offer
// a yes or no choice.
std::string LowSpaceMessage(const std::string& drive, uint64_t freeBytes, uint64_t minuteBytes) {
  return "Only " + Megabytes(freeBytes) + " is free on " + drive +
         ", less than one minute of recording at the set bit rates (" + Megabytes(minuteBytes) +
         "). Record anyway?";
}
