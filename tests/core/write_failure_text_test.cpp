// What a recording that cannot be written is called and told, and the checks at Record.
#include <gtest/gtest.h>

#include "recorder/engine/write_failure_text.h"

namespace {

using C = WriteFailureCause;

// Each case gives the HRESULT, the folder's state and its free bytes. The expected causes show the
// priorities: a missing folder beats a disk-full code. E_FAIL becomes kDriveFull only when free
// space is small (4096 bytes). With unknown room (UINT64_MAX) it stays kGraphError.
TEST(WriteFailure, CauseFromErrorAndFolder) {
  struct Case { uint32_t hresult; bool exists, writable; uint64_t free; C cause; } cases[] = {
      {0x80070070, true, true, 50 << 20, C::kDriveFull},     // ERROR_DISK_FULL
      {0x80070027, true, true, 50 << 20, C::kDriveFull},     // ERROR_HANDLE_DISK_FULL
      {0x80004005, true, true, 4096, C::kDriveFull},         // E_FAIL on a drive with no room left
      {0x80030070, true, true, 50 << 20, C::kDriveFull},     // STG_E_MEDIUMFULL
      {0x80004005, true, true, UINT64_MAX, C::kGraphError},  // no file error, room unknown
      {0x8007000E, true, true, 50 << 20, C::kGraphError},    // out of memory: not the file
      {0x8007001D, true, true, 50 << 20, C::kOther},         // ERROR_WRITE_FAULT
      {0x80004005, false, false, 0, C::kFolderGone},         // folder gone trumps the room
      {0x80070070, false, false, 0, C::kFolderGone},
      {0x80070003, true, true, 50 << 20, C::kFolderGone},    // ERROR_PATH_NOT_FOUND
      {0x80070015, true, true, 50 << 20, C::kFolderGone},    // ERROR_NOT_READY (drive removed)
      {0x80070005, true, true, 50 << 20, C::kNotWritable},   // ERROR_ACCESS_DENIED
      {0x80070013, true, true, 50 << 20, C::kNotWritable},   // ERROR_WRITE_PROTECT
      {0x80004005, true, false, 50 << 20, C::kNotWritable},
      {0x00000070, true, true, 50 << 20, C::kGraphError},    // not an HRESULT of a Win32 error
  };
  for (const auto& c : cases) {
    WriteFailureFacts f;
    f.hresult = c.hresult;
    // The Win32 code is taken from the same HRESULT, so both fields describe one failure. The last
    // case expects a bare 0x70 not to be read as disk full.
    f.error = Win32ErrorOf(c.hresult);
    f.folderExists = c.exists;
    f.folderWritable = c.writable;
    f.freeBytes = c.free;
    // Printing the HRESULT in hex shows which case failed.
    EXPECT_EQ(WriteFailureCauseOf(f), c.cause) << std::hex << c.hresult;
  }
}

TEST(WriteFailure, MessageSaysWhatWhereAndHowLong) {
  // All messages share one error code and path. Seconds of -1 drops the length clause. Zero bytes
  // switches the second sentence to "Nothing could be saved", with no length or size.
  struct Case { C cause; uint64_t bytes; int64_t seconds; const char* text; } cases[] = {
      {C::kDriveFull, 12561940, 12,
       "The recording stopped: the drive is full. The part recorded before, 0:12 long (11.98 MB), "
       "is saved in D:\\Rec\\Tavlo.mpg."},
      {C::kFolderGone, 1048576, -1,
       "The recording stopped: its folder or drive is gone. The part recorded before (1.00 MB) is "
       "saved in D:\\Rec\\Tavlo.mpg."},
      {C::kNotWritable, 0, 5,
       "The recording stopped: its folder can no longer be written. Nothing could be saved in "
       "D:\\Rec\\Tavlo.mpg."},
      {C::kOther, 5243, 3725,
       "The recording stopped: the file could not be written. The part recorded before, 1:02:05 "
       "long (0.01 MB), is saved in D:\\Rec\\Tavlo.mpg."},
      {C::kGraphError, 2097152, 7,
       "The recording stopped: an error (0x8007000E) ended it. The part recorded before, 0:07 long "
       "(2.00 MB), is saved in D:\\Rec\\Tavlo.mpg."},
  };
  // Worked sizes: 12561940 / 1048576 = 11.98 MB, and 5243 bytes is about 0.005 MB, shown as 0.01.
  // Worked time: 3725 s is 1:02:05.
  for (const auto& c : cases)
    EXPECT_EQ(WriteFailureMessage(c.cause, 0x8007000E, c.bytes, c.seconds, "D:\\Rec\\Tavlo.mpg"), c.text);

  // Sizes are bytes / 2^20 with two decimals, never moved to a larger unit: 5 << 30 bytes reads
  // 5120.00 MB.
  EXPECT_EQ(WriteFailureStatus(C::kDriveFull, 12561940), "Stopped: drive full, 11.98 MB saved");
  EXPECT_EQ(WriteFailureStatus(C::kFolderGone, 0), "Stopped: folder gone, 0.00 MB saved");
  EXPECT_EQ(WriteFailureStatus(C::kNotWritable, 0), "Stopped: folder not writable, 0.00 MB saved");
  EXPECT_EQ(WriteFailureStatus(C::kOther, uint64_t(5) << 30), "Stopped: write failed, 5120.00 MB saved");
  EXPECT_EQ(WriteFailureStatus(C::kGraphError, 0), "Stopped: error, 0.00 MB saved");
  // "Recording" is what the status line says while a recording runs: never after this stop.
  for (C c : {C::kDriveFull, C::kFolderGone, C::kNotWritable, C::kOther, C::kGraphError})
    EXPECT_EQ(WriteFailureStatus(c, 1).find("Recording"), std::string::npos);

  // Times use minutes and seconds up to 59:59, then hours with no wrap at a day: 90061 s is
  // 25:01:01. Negative seconds read 0:00.
  struct Time { int64_t s; const char* text; } times[] = {
      {0, "0:00"}, {59, "0:59"}, {60, "1:00"}, {3599, "59:59"}, {3600, "1:00:00"},
      {90061, "25:01:01"}, {-4, "0:00"},
  };
  for (const auto& t : times) EXPECT_EQ(PlayTimeText(t.s), t.text) << t.s;
}

TEST(WriteFailure, OneMinuteOfTheStreamsRecorded) {
  // Expected bytes are kbit/s × 1000 / 8 × 60, so 8000 + 128 = 8128 kbit/s gives 60,960,000 bytes.
  // The audio-only flag keeps just the audio rate, video-only just the video rate. A negative rate
  // counts as zero, and two INT32_MAX rates must add without 32-bit overflow.
  struct Case { int32_t video, audio, audioOnly, videoOnly; uint64_t bytes; } cases[] = {
      {8000, 128, 0, 0, 8128ull * 1000 / 8 * 60},
      {8000, 128, 1, 0, 128ull * 1000 / 8 * 60},
      {8000, 128, 0, 1, 8000ull * 1000 / 8 * 60},
      {0, 0, 0, 0, 0},
      {-5, 64, 0, 0, 64ull * 1000 / 8 * 60},
      {2147483647, 2147483647, 0, 0, 4294967294ull * 1000 / 8 * 60},
  };
  for (const auto& c : cases)
    EXPECT_EQ(BytesForOneMinute(c.video, c.audio, c.audioOnly, c.videoOnly), c.bytes) << c.video;
}

TEST(WriteFailure, RecordChecksNameTheFolderOrDrive) {
  EXPECT_EQ(FolderMissingMessage("E:\\Rec"),
            "The recording folder E:\\Rec cannot be found. Click OK to continue and choose a "
            "folder to save recordings");
  EXPECT_EQ(FolderNotCreatedMessage("C:\\V\\Kel Recordings"),
            "The recording folder C:\\V\\Kel Recordings cannot be created. Click OK to continue "
            "and choose a folder to save recordings");
  EXPECT_EQ(FolderNotWritableMessage("E:\\Rec"),
            "The recording folder E:\\Rec cannot be written. Click OK to continue and choose a "
            "folder to save recordings");
  // 3 << 20 free bytes reads 3.00 MB. The 60960000-byte minute (8128 kbit/s above) reads 58.14 MB.
  EXPECT_EQ(LowSpaceMessage("E:\\", 3 << 20, 60960000),
            "Only 3.00 MB is free on E:\\, less than one minute of recording at the set bit rates "
            "(58.14 MB). Record anyway?");
}

}  // namespace
