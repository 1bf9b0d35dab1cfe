// The settings window's rules without any window: the lists it offers, how values are chosen in
// them, the stop-time text, and the checks its OK runs before anything is saved.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "recorder/settings/settings_record.h"

// ---- lists ------------------------------------------------------------------------------------

// The format list always holds exactly these two, in this order.
const std::vector<std::string>& FormatListItems();
// 5 to 30 in steps of 5.
const std::vector<std::string>& FrameRateListItems();

struct BitrateLists {
  std::vector<int32_t> video;  // kbit/s, in list order
  std::vector<int32_t> audio;
};

// The lists the window opens with for a format; empty for an unknown format.
BitrateLists InitialBitrateLists(int32_t protocol);
// The text the window looks for in the format list when it opens: the format's name (the two
// that are not in the list select nothing), empty for an unknown format.
std::string ProtocolName(int32_t protocol);

// What picking a format in the list does: refilled lists and the items selected in them.
struct FormatPick {
  bool refill = false;  // false: the lists stay as they are
  BitrateLists lists;
  std::string videoItem, audioItem;
};
// "Windows Media 9" anywhere in the text, or exactly "MPEG-2".
FormatPick PickFormat(std::string_view formatText);
// The audio list filled when "Record video" is unchecked (no item selected afterwards).
const std::vector<int32_t>& AudioOnlyBitrates();

// The item chosen for a text: the first item that begins with it, ignoring case, searched from
// the second item to the end and then the first. -1 when no item begins with it.
int SelectByPrefix(const std::vector<std::string>& items, std::string_view text);
std::vector<std::string> NumberItems(const std::vector<int32_t>& values);

// A list's or an edit field's text as an unsigned decimal number: blanks around the digits are
// allowed; empty text, or anything else, gives 0. Values beyond 32 bits stop at its largest.
int32_t ReadFieldNumber(std::string_view text);

// ---- stop time --------------------------------------------------------------------------------

enum class StopTimeForm { kEmpty, kMalformed, kAccepted };
struct StopTime {
  StopTimeForm form = StopTimeForm::kEmpty;
  int32_t seconds = 0;  // for kAccepted; -1 with more than two colons (no time limit)
};
constexpr int32_t kStopTimeQuestionAbove = 86400;  // over 24 hours the user is asked

// The time field's text: empty, or exactly 8 characters without blanks and with two colons or
// more ("01:30:00" is 5400 seconds; "1:2:3456" is 1 h 2 min 3456 s).
StopTime ParseStopTime(std::string_view text);
// "01:30:00" for 5400, "100:00:00" for 360000; empty below 1 second.
std::string FormatStopTime(int32_t seconds);

// ---- OK ---------------------------------------------------------------------------------------

// The controls as the OK reads them.
struct SettingsForm {
  std::string formatText;        // the format list's selected text ("" when none)
  bool hide = false;             // "Hide Vendral when recording"
  bool uad = false;              // "Enable Zozedavir Izevi Dazova (UAD)"
  bool recordVideo = false;
  bool recordAudio = false;
  std::string videoBitrate, audioBitrate, frameRate;  // list texts
  std::string maxFileSize, maxFileTime;               // edit texts
  bool disableVideoAccel = false;
  bool onTop = false;
  bool fullScreen = false;
  bool audioCompression = false;
};

// How the OK talks to the user and reaches the relay program, in the order the steps need it.
struct SettingsOkDialogue {
  std::function<void(const std::string&)> tell;  // a message with an OK button
  std::function<bool(const std::string&)> ask;   // a Yes/No question; true for Yes
  std::function<void()> closeRelay;              // the relay program is no longer wanted
  std::function<void()> checkBothStreams;        // both stream boxes are to be checked now
};

struct SettingsOkResult {
  bool accepted = false;         // every check passed: the window hides and the record is saved
  bool checkBothStreams = false; // both stream boxes are to be checked
  bool limitsCleared = false;    // the limits were cleared (so is the recording's start time)
  bool fullScreen = false;       // the full-screen flag to take (accepted only)
};

// Takes the form's values into the record step by step. A failed check tells its message and
// stops; values taken before it stay in the record (unsaved). uadActive is the process's flag.
SettingsOkResult DecideSettingsOk(const SettingsForm& form, SettingsRecord& s, bool& uadActive,
                                  const SettingsOkDialogue& dialogue);
