// The recordings folder as it goes wrong, from the panel: a folder that does not exist and one
// that cannot be written are told at Record, before anything records; a drive too small for a
// minute is named in a warning the user may pass; a drive that fills up ends the recording with
// one message that says so and where the saved part is, the status line stops saying
// "Recording", and once there is room again the panel records as before. The drives are
// tmpfs mounts that check_full_drive_e2e.sh makes (TAVLO_SMALL_DRIVE: 3 MB, writable;
// TAVLO_READONLY_DRIVE: read-only).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "recorder/settings/settings_text.h"
#include "tests/recording/noise_window.h"
#include "tests/support/capture_region_key.h"
#include "tests/support/message_box_driver.h"
#include "tests/support/tavlo_driver.h"

namespace {

constexpr RECT kRegion = {96, 80, 96 + 328, 80 + 240};

std::string Drive(const char* variable) {
  const char* value = std::getenv(variable);
  return value ? value : "";
}

SettingsRecord RecordInto(const std::string& folder) {
  SettingsRecord s = RecordableSettings();
  s.protocol = 0;  // MPEG-2: the noise below is coded at the whole rate
  s.videoBitrate = 8000;
  s.audioBitrate = 128;
  CopyToField(s.recordingFolder, sizeof s.recordingFolder, folder);
  return s;
}

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

// A folder that is not there and one that cannot be written: said at Record, nothing records,
// and the settings window opens to choose another.
TEST(FullDrive, UnusableFolderIsToldAtRecord) {
  struct Case {
    const char* drive;   // the variable naming the drive
    const char* below;   // the recordings folder on it
    const char* cannot;  // what the message says of the folder
  };
  for (const Case& c : {Case{"TAVLO_SMALL_DRIVE", "\\Not there", "found"},
                        Case{"TAVLO_READONLY_DRIVE", "", "written"}}) {
    SCOPED_TRACE(c.drive);
    const std::string drive = Drive(c.drive);
    if (drive.empty()) GTEST_SKIP() << "run by check_full_drive_e2e.sh (needs root for the drive)";
    const std::string folder = drive + c.below;
    ASSERT_TRUE(StoreCaptureRegion(kRegion.left, kRegion.top, kRegion.right, kRegion.bottom));
    ProgramFolder program(RecordInto(folder));
    RunningTavlo tavlo;
    ASSERT_NO_FATAL_FAILURE(tavlo.Start(program));
    tavlo.ClickRecord();
    EXPECT_EQ(AnswerTavloMessageBox(10000, IDOK),
              "The recording folder " + folder + " cannot be " + c.cannot +
                  ". Click OK to continue and choose a folder to save recordings");
    EXPECT_TRUE(Eventually([&] { return IsWindowVisible(tavlo.settings) != FALSE; }));
    EXPECT_FALSE(StartsWith(TextOf(tavlo.status), "Recording"));
    tavlo.End();
  }
}

TEST(FullDrive, AFullDriveEndsTheRecordingThenRoomAgain) {
  const std::string drive = Drive("TAVLO_SMALL_DRIVE");
  if (drive.empty()) GTEST_SKIP() << "run by check_full_drive_e2e.sh (needs root for the drive)";
  const std::string folder = drive + "\\Recordings";
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  ASSERT_TRUE(StoreCaptureRegion(kRegion.left, kRegion.top, kRegion.right, kRegion.bottom));
  ProgramFolder program(RecordInto(folder));
  RunningTavlo tavlo;
  ASSERT_NO_FATAL_FAILURE(tavlo.Start(program));

  // A drive with less than a minute's room: named, and the user goes on.
  auto noise = std::make_unique<NoiseOnItsOwnThread>(kRegion.left, kRegion.top, 328, 240);
  tavlo.ClickRecord();
  const std::string warning = AnswerTavloMessageBox(10000, IDYES);
  EXPECT_TRUE(StartsWith(warning, "Only ")) << warning;
  EXPECT_NE(warning.find("less than one minute of recording at the set bit rates"), std::string::npos)
      << warning;
  const std::string name = tavlo.WaitForRecording();
  ASSERT_NE(name, "") << TextOf(tavlo.status) << " / " << AnswerTavloMessageBox(0, IDOK);
  const std::string file = folder + "\\" + name;

  // The drive fills within seconds: one message, the status line no longer "Recording".
  FoundMessageBox box;
  ASSERT_TRUE(WaitForTavloMessageBox(30000, box)) << TextOf(tavlo.status);
  EXPECT_TRUE(StartsWith(box.text, "The recording stopped: the drive is full. The part recorded before, "))
      << box.text;
  EXPECT_NE(box.text.find(" long ("), std::string::npos) << box.text;
  EXPECT_NE(box.text.find("is saved in " + file + "."), std::string::npos) << box.text;
  EXPECT_TRUE(StartsWith(TextOf(tavlo.status), "Stopped: drive full, ")) << TextOf(tavlo.status);
  EXPECT_EQ(AnswerTavloMessageBox(1000, IDOK), box.text);
  EXPECT_EQ(AnswerTavloMessageBox(3000, IDOK), "");  // one message, not more
  EXPECT_FALSE(StartsWith(TextOf(tavlo.status), "Recording"));
  EXPECT_GT(FileSizeOf(file), 0u);

  // Room again (the file moved away): the panel records and stops as before.
  ASSERT_TRUE(DeleteFileA(file.c_str()));
  noise.reset();
  tavlo.ClickRecord();
  EXPECT_TRUE(StartsWith(AnswerTavloMessageBox(10000, IDYES), "Only "));
  const std::string again = tavlo.WaitForRecording();
  ASSERT_NE(again, "") << TextOf(tavlo.status) << " / " << AnswerTavloMessageBox(0, IDOK);
  tavlo.ClickRecord();
  EXPECT_TRUE(Eventually([&] { return StartsWith(TextOf(tavlo.status), "Recording Stopped: "); }, 15000))
      << TextOf(tavlo.status) << " / " << AnswerTavloMessageBox(0, IDOK);
  EXPECT_GT(FileSizeOf(folder + "\\" + again), 0u);
  EXPECT_EQ(AnswerTavloMessageBox(0, IDOK), "");
  tavlo.End();
}

}  // namespace
