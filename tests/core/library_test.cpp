// The player's time texts and slider arithmetic, and the browser's columns, sorting, names and
// what it may touch.
#include <gtest/gtest.h>

#include "recorder/library/browser_items.h"
#include "recorder/library/browser_rules.h"
#include "recorder/library/player_texts.h"

namespace {

constexpr int64_t S = kUnitsPerSecond;

TEST(PlayerTexts, TotalAndPositionTexts) {
  EXPECT_EQ(StartTimeText(75 * S), "00:00 / 01:15");
  EXPECT_EQ(TimeText(5, ClockText(75)), "00:05 / 01:15");
  // Hours appear in the total, and in the position only once it has them.
  EXPECT_EQ(StartTimeText(3725 * S), "00:00:00 / 01:02:05");
  EXPECT_EQ(TimeText(59, ClockText(3725)), "00:59 / 01:02:05");
  EXPECT_EQ(TimeText(3601, ClockText(3725)), "01:00:01 / 01:02:05");
  // Fractions of a second are cut; a file shorter than a second, or of unknown length, is 00:00.
  EXPECT_EQ(StartTimeText(S * 3 / 2), "00:00 / 00:01");
  EXPECT_EQ(StartTimeText(S / 2), "00:00 / 00:00");
  EXPECT_EQ(StartTimeText(-1), "00:00 / 00:00");
  EXPECT_EQ(ClockText(100 * 3600), "100:00:00");
}

TEST(PlayerSlider, KnobForPosition) {
  struct Case {
    int64_t position, duration;
    int width, knob;
  } const cases[] = {
      {0, 60 * S, 400, 5},             // the start: the knob sits at the margin
      {30 * S, 60 * S, 400, 195},      // half of the 390-pixel track
      {60 * S, 60 * S, 400, 390},      // the end
      {90 * S, 60 * S, 400, 390},      // past the end (a position read late): held at the end
      {S / 4, S / 2, 400, 195},        // shorter than a second: still the right share
      {5 * S, 0, 400, 5},              // unknown length: no division, knob at the start
      {5 * S, -1, 400, 5},
      {5 * S, 60 * S, 8, 5},           // a client too narrow for a track
  };
  for (const Case& c : cases)
    EXPECT_EQ(KnobXForPosition(c.position, c.duration, c.width), c.knob)
        << c.position << " of " << c.duration << " in " << c.width;
}

TEST(PlayerSlider, SeekForKnob) {
  struct Case {
    int x, width, percent;
  } const cases[] = {
      {191, 400, 50}, {196, 400, 51},  // a 400-pixel client: the knob's centre decides
      {5, 400, 2},    {395, 400, 100}, // the track's ends
      {-100, 400, 0}, {900, 400, 100}, // outside the track: clamped
      {100, 10, 0},                    // no track at all
  };
  for (const Case& c : cases)
    EXPECT_EQ(SeekPercentForKnobX(c.x, c.width), c.percent) << c.x << " in " << c.width;

  EXPECT_EQ(SeekPositionForPercent(50, 60 * S), 30 * S);
  EXPECT_EQ(SeekPositionForPercent(51, S / 2), S / 2 * 51 / 100);  // a sub-second file
  EXPECT_EQ(SeekPositionForPercent(100, 7), 7);                    // never past the end
  EXPECT_EQ(SeekPositionForPercent(150, 60 * S), 60 * S);
  EXPECT_EQ(SeekPositionForPercent(50, 0), 0);                     // unknown length
  // A long file: no overflow on the way.
  const int64_t tenDays = 864000 * S;
  EXPECT_EQ(SeekPositionForPercent(99, tenDays), tenDays / 100 * 99);
}

TEST(BrowserItems, Columns) {
  EXPECT_EQ(TypeOfName("clip.final.wmv"), "wmv");
  EXPECT_EQ(TypeOfName("Tavlo.MPG"), "MPG");
  EXPECT_EQ(TypeOfName("noextension"), "");
  EXPECT_EQ(TypeOfName("trailing."), "");
  EXPECT_EQ(SizeText(1048576), "1.000");
  EXPECT_EQ(SizeText(0), "0.000");
  EXPECT_EQ(SizeText(5ull * 1024 * 1024 * 1024), "5120.000");  // past 4 GB: the real size
  EXPECT_EQ(ModifiedText({5, 3, 9, 7}), "May/03 09:07");
  EXPECT_EQ(ModifiedText({1, 1, 0, 5}), "Jan/01 00:05");
  EXPECT_EQ(ModifiedText({12, 31, 23, 59}), "Dec/31 23:59");
}

std::vector<std::string> Names(const std::vector<BrowserItem>& items) {
  std::vector<std::string> names;
  for (const auto& i : items) names.push_back(i.name);
  return names;
}

TEST(BrowserItems, SortOrders) {
  const std::vector<BrowserItem> listed = {
      {"b.wmv", "wmv", 300, 20},
      {"A.mpg", "mpg", 100, 30},
      {"c.avi", "avi", 5000000000ull, 10},
      {"readme", "", 200, 40},
  };
  struct Case {
    int column;
    std::vector<std::string> order;
  } const cases[] = {
      {kColumnName, {"A.mpg", "b.wmv", "c.avi", "readme"}},
      {kColumnType, {"readme", "c.avi", "A.mpg", "b.wmv"}},
      {kColumnSize, {"A.mpg", "readme", "b.wmv", "c.avi"}},
      {kColumnModified, {"readme", "A.mpg", "b.wmv", "c.avi"}},  // newest first
  };
  for (const Case& c : cases) {
    std::vector<BrowserItem> items = listed;
    SortItems(items, c.column);
    EXPECT_EQ(Names(items), c.order) << "column " << c.column;
    SortItems(items, c.column);  // the same heading again: the same order
    EXPECT_EQ(Names(items), c.order) << "column " << c.column << " twice";
  }
}

TEST(BrowserItems, RenameNames) {
  for (const char* good : {"clip.wmv", "My Recording 2.mpg", "a", "icon.txt.bak", "COM0.avi",
                           "nulls.wmv", "été.wmv"})
    EXPECT_TRUE(AcceptableFileName(good)) << good;
  for (const char* bad : {"", "a/b.wmv", "..\\up.wmv", "c:x.wmv", "what?.wmv", "star*.wmv",
                          "quote\".wmv", "<a>.wmv", "pipe|.wmv", "tab\t.wmv", "dot.",
                          "blank ", "CON", "con.txt.bak", "nul.wmv", "Lpt1.mpg", "com9", "aux .wmv"})
    EXPECT_FALSE(AcceptableFileName(bad)) << bad;
}

TEST(BrowserRules, FilesARecordingNeeds) {
  // A paused Windows Media recording: its current file (not on disk while paused), the joined
  // earlier segments and the merge file of the next join.
  const std::vector<std::string> paused = {"C:\\Rec\\Tavlo[2].wmv", "C:\\Rec\\Kel_Paused.wmv",
                                           "C:\\Rec\\Kel_Merged.wmv"};
  const std::vector<std::string> none;
  using R = FileRefusal;
  struct Case {
    const char* from;
    const char* to;  // nullptr: a delete
    const std::vector<std::string>* inUse;
    FileRefusal refusal;
  };
  const Case cases[] = {
      {"C:\\Rec\\Kel_Paused.wmv", nullptr, &paused, R::kNeededByRecording},
      {"c:/rec//KEL_PAUSED.WMV", nullptr, &paused, R::kNeededByRecording},
      {"C:\\Rec\\Kel_Paused.wmv. ", nullptr, &paused, R::kNeededByRecording},
      {"C:\\Rec\\Tavlo[2].wmv", nullptr, &paused, R::kNeededByRecording},
      {"C:\\Rec\\Kel_Merged.wmv", nullptr, &paused, R::kNeededByRecording},
      {"C:\\Rec\\Tavlo.wmv", nullptr, &paused, R::kNone},
      {"C:\\Rec\\Kel_Paused.wmv.bak", nullptr, &paused, R::kNone},
      {"D:\\Rec\\Kel_Paused.wmv", nullptr, &paused, R::kNone},
      {"C:\\Rec\\Kel_Paused.wmv", nullptr, &none, R::kNone},
      {"C:\\Rec\\Kel_Paused.wmv", "C:\\Rec\\mine.wmv", &paused, R::kNeededByRecording},
      {"C:\\Rec\\Tavlo[2].wmv", "C:\\Rec\\mine.wmv", &paused, R::kNeededByRecording},
      {"C:\\Rec\\old.wmv", "C:\\Rec\\tavlo[2].WMV", &paused, R::kNameOfRecording},
      {"C:\\Rec\\old.wmv", "C:\\Rec\\Kel_Merged.wmv", &paused, R::kNameOfRecording},
      {"C:\\Rec\\old.wmv", "C:\\Rec\\Kel_Paused.wmv", &paused, R::kNameOfRecording},
      {"C:\\Rec\\old.wmv", "C:\\Rec\\mine.wmv", &paused, R::kNone},
      {"C:\\Rec\\Kel_Paused.wmv", "C:\\Rec\\mine.wmv", &none, R::kNone},
      {"C:\\Rec\\old.wmv", "C:\\Rec\\Kel_Paused.wmv", &none, R::kNone},
  };
  for (const Case& c : cases) {
    const FileRefusal got = c.to ? RenameRefusal(c.from, c.to, *c.inUse) : DeleteRefusal(c.from, *c.inUse);
    EXPECT_EQ(got, c.refusal) << c.from << (c.to ? " -> " : " deleted") << (c.to ? c.to : "")
                              << " with " << c.inUse->size() << " files in use";
  }
  // Every refusal tells the user which file, and why.
  EXPECT_NE(RenameRefusalText(R::kNeededByRecording, "Kel_Paused.wmv", "mine.wmv")
                .find("Kel_Paused.wmv"), std::string::npos);
  EXPECT_NE(RenameRefusalText(R::kNameOfRecording, "old.wmv", "Tavlo[2].wmv").find("Tavlo[2].wmv"),
            std::string::npos);
  EXPECT_EQ(RenameRefusalText(R::kNone, "old.wmv", "mine.wmv"), "");
  const std::string many = DeleteRefusalText(7, {"a", "b", "c", "d", "e"});
  EXPECT_NE(many.find(" 7 file(s)"), std::string::npos) << many;
  EXPECT_EQ(many.substr(many.size() - 8), "\r\ne\r\n...") << many;
}

TEST(BrowserRules, OnlyAFullRecordingsFolderIsListed) {
  struct Case {
    const char* folder;
    FolderProblem problem;
  };
  const Case cases[] = {
      {"", FolderProblem::kNotSet},
      {"Recordings", FolderProblem::kNotFullPath},    // the current folder's
      {"\\Recordings", FolderProblem::kNotFullPath},  // the current drive's
      {"C:Recordings", FolderProblem::kNotFullPath},
      {"\\\\", FolderProblem::kNotFullPath},
      {"1:\\Rec", FolderProblem::kNotFullPath},
      {"C:\\", FolderProblem::kNone},
      {"C:\\Users\\me\\Videos\\Kel Recordings", FolderProblem::kNone},
      {"z:/tmp/rec", FolderProblem::kNone},
      {"\\\\server\\share\\Rec", FolderProblem::kNone},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RecordingsFolderProblem(c.folder), c.problem) << c.folder;
    EXPECT_EQ(FolderProblemText(c.problem, c.folder).empty(), c.problem == FolderProblem::kNone)
        << c.folder;
  }
  EXPECT_NE(FolderProblemText(FolderProblem::kNotFullPath, "Recordings").find("\"Recordings\""),
            std::string::npos);
}

}  // namespace
