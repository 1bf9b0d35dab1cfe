/*
 * Keeps the settings window's rules as plain functions over texts and numbers. The list functions
 * and PickFormat say what the format, frame-rate and bit-rate lists hold and how picking a format
 * refills them, while SelectByPrefix and NumberItems move between values, items and typed text.
 * DecideSettingsOk reads a SettingsForm into a SettingsRecord in numbered steps, calling the
 * dialogue's callbacks on the way, and stops at the first failed check.
 */
#include "recorder/settings/settings_form.h"

#include <cctype>
#include <limits>

#include "recorder/settings/settings_text.h"

namespace {

const std::vector<int32_t> kMpegVideo = {8000, 6000, 4000, 3000, 2000, 1000};
const std::vector<int32_t> kMpegAudio = {256};
// The list the window opens with for a Windows Media format goes up to 6000; the one filled
// when the user picks "Windows Media 9" stops at 3000.
const std::vector<int32_t> kWindowsMediaVideoAtOpen = {56, 128, 300, 700, 1200, 3000, 6000};
const std::vector<int32_t> kWindowsMediaVideoPicked = {56, 128, 300, 700, 1200, 3000};
const std::vector<int32_t> kWindowsMediaAudio = {32, 64, 96, 128, 192, 256};

// Only space and tab count here; ParseSettingsInt also skips CR, LF and the other control blanks.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool BeginsWithIgnoringCase(std::string_view item, std::string_view text) {
  if (item.size() < text.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(item[i])) !=
        std::tolower(static_cast<unsigned char>(text[i])))
      return false;
  return true;
}

}  // namespace

const std::vector<std::string>& FormatListItems() {
  static const std::vector<std::string> items = {"Windows Media 9", "MPEG-2"};
  return items;
}

const std::vector<std::string>& FrameRateListItems() {
  static const std::vector<std::string> items = {"5", "10", "15", "20", "25", "30"};
  return items;
}

BitrateLists InitialBitrateLists(int32_t protocol) {
  switch (protocol) {
    case kProtocolMpeg2:
    case kProtocolMpeg1:
      return {kMpegVideo, kMpegAudio};
    case kProtocolWindowsMedia9:
    case kProtocolWindowsMediaMpeg4:
      return {kWindowsMediaVideoAtOpen, kWindowsMediaAudio};
    default:
      return {};
  }
}

// These are the same texts DecideSettingsOk maps back to protocols in step 1, so each protocol
// survives an OK.
std::string ProtocolName(int32_t protocol) {
  switch (protocol) {
    case kProtocolMpeg2: return "MPEG-2";
    case kProtocolWindowsMedia9: return "Windows Media 9";
    case kProtocolMpeg1: return "MPEG-1";
    case kProtocolWindowsMediaMpeg4: return "Windows Media MPEG4";
    default: return {};
  }
}

// "Windows Media 9" matches anywhere in the text, while MPEG-2 must match exactly; any other text
// gives refill false with empty lists and items.
FormatPick PickFormat(std::string_view formatText) {
  FormatPick pick;
  if (formatText.find("Windows Media 9") != std::string_view::npos) {
    pick.refill = true;
    pick.lists = {kWindowsMediaVideoPicked, kWindowsMediaAudio};
    pick.videoItem = "1200";
    pick.audioItem = "64";
  } else if (formatText == "MPEG-2") {
    pick.refill = true;
    pick.lists = {kMpegVideo, kMpegAudio};
    pick.videoItem = "3000";
    pick.audioItem = "256";
  }
  return pick;
}

const std::vector<int32_t>& AudioOnlyBitrates() { return kWindowsMediaAudio; }

// Example with items {"10", "15", "20"} and text "1": k = 1 tests "15" first and returns 1, not 0.
// With no items n is 0, the loop never runs and -1 comes back.
int SelectByPrefix(const std::vector<std::string>& items, std::string_view text) {
  const int n = int(items.size());
  for (int k = 1; k <= n; ++k) {
    const int i = k % n;  // 1, 2, ..., n - 1, then 0
    if (BeginsWithIgnoringCase(items[size_t(i)], text)) return i;
  }
  return -1;
}

std::vector<std::string> NumberItems(const std::vector<int32_t>& values) {
  std::vector<std::string> items;
  items.reserve(values.size());
  for (int32_t v : values) items.push_back(std::to_string(v));
  return items;
}

// Example: " 128 " gives 128, "12a" and "-5" give 0, and "99999999999" gives 2147483647, so the
// result is never negative.
int32_t ReadFieldNumber(std::string_view text) {
  size_t i = 0, end = text.size();
  while (i < end && IsBlank(text[i])) ++i;
  while (end > i && IsBlank(text[end - 1])) --end;
  if (i == end) return 0;
  int64_t value = 0;
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  for (; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    value = value * 10 + (text[i] - '0');
    if (value > kMax) value = kMax;  // keeps reading: a later letter still makes it no number
  }
  return int32_t(value);
}

// ---- stop time --------------------------------------------------------------------------------

StopTime ParseStopTime(std::string_view text) {
  if (text.empty()) return {StopTimeForm::kEmpty, 0};
  size_t colons = 0;
  for (char c : text) {
    // Any blank, even a trailing one, makes the text malformed.
    if (IsBlank(c)) return {StopTimeForm::kMalformed, 0};
    if (c == ':') ++colons;
  }
  if (text.size() != 8 || colons < 2) return {StopTimeForm::kMalformed, 0};
  // The parts are then not read: "1:2:3:45" gives -1, which maxFileTime counts as no limit.
  if (colons > 2) return {StopTimeForm::kAccepted, -1};  // no time limit
  // Example "01:30:00": first is 2 and second is 5, the parts read 1, 30 and 0, giving 5400. Each
  // substring runs on past its colon, where ParseSettingsInt stops.
  const size_t first = text.find(':');
  const size_t second = text.find(':', first + 1);
  // Each part is read like an integer of the settings file: its leading digits.
  const int64_t seconds = 3600 * int64_t(ParseSettingsInt(text.substr(0, first))) +
                          60 * int64_t(ParseSettingsInt(text.substr(first + 1))) +
                          int64_t(ParseSettingsInt(text.substr(second + 1)));
  // Eight characters can say more hours than 32 bits of seconds hold: keep the largest.
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
  return {StopTimeForm::kAccepted, int32_t(seconds > kMax ? kMax : seconds < kMin ? kMin : seconds)};
}

// Example 3725: 1 hour, 2 minutes and 5 seconds give "01:02:05"; hours are not capped at two
// digits.
std::string FormatStopTime(int32_t seconds) {
  if (seconds < 1) return {};
  auto part = [](int32_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  return part(seconds / 3600) + ":" + part(seconds % 3600 / 60) + ":" + part(seconds % 60);
}

// ---- OK ---------------------------------------------------------------------------------------

SettingsOkResult DecideSettingsOk(const SettingsForm& form, SettingsRecord& s, bool& uadActive,
                                  const SettingsOkDialogue& dialogue) {
  // Starts all false; an early return hands back the flags set so far, with accepted still false.
  SettingsOkResult result;
  auto stop = [&](const char* message) {
    dialogue.tell(message);
    return result;
  };

  // 1. The format, by its whole text.
  if (form.formatText == "MPEG-2")
    s.protocol = kProtocolMpeg2;
  else if (form.formatText == "Windows Media 9")
    s.protocol = kProtocolWindowsMedia9;
  else if (form.formatText == "Windows Media MPEG4")
    s.protocol = kProtocolWindowsMediaMpeg4;
  else if (form.formatText == "MPEG-1")
    s.protocol = kProtocolMpeg1;
  else
    return stop("Unknown video format");

  // 2, 3. Hiding, and the Zozedavir Izevi Dazova, which cannot run hidden.
  s.hide = form.hide ? 1 : 0;
  // audioTrell and uadActive are set before the hide check, so a stop there leaves both on.
  if (form.uad) {
    s.audioTrell = 1;
    uadActive = true;
    if (s.hide) return stop("Zozedavir Izevi Dazova cannot be enabled in hide mode");
  } else {
    s.audioTrell = 0;
    uadActive = false;
  }

  // 4. Streams: none chosen means both.
  s.audioOnly = 0;
  s.videoOnly = 0;
  bool video = form.recordVideo, audio = form.recordAudio;
  if (!video && !audio) {
    video = audio = true;
    result.checkBothStreams = true;
    if (dialogue.checkBothStreams) dialogue.checkBothStreams();  // before any later message
  }
  // 5. Video needs a bit rate and somewhere to take its audio from.
  if (video) {
    s.videoBitrate = ReadFieldNumber(form.videoBitrate);
    if (s.videoBitrate == 0) return stop("Video Bitrate not specified");
    // Video passes when both audioSource and audioOutput hold text, or when audioTrell is on;
    // audioInput is not looked at. Here videoOnly only marks that video passed, and step 7 settles
    // its meaning.
    if ((s.audioSource[0] && s.audioOutput[0]) || s.audioTrell)
      s.videoOnly = 1;
    else
      return stop("Audio source or audio input are not specified. Please run the Audio Setup/Test.");
  }
  // 6.
  if (audio) {
    s.audioBitrate = ReadFieldNumber(form.audioBitrate);
    if (s.audioBitrate == 0) return stop("Audio Bitrate not specified");
    s.audioOnly = 1;
  }
  // 7. Both streams: neither "only" flag.
  if (s.videoOnly && s.audioOnly) {
    // Reached when both streams passed, whether the user checked them or step 4 chose both, so the
    // callback may run twice in one OK.
    result.checkBothStreams = true;
    if (dialogue.checkBothStreams) dialogue.checkBothStreams();
  }
  if (video && audio) s.videoOnly = s.audioOnly = 0;

  // 8. Without audio there is nothing for the Zozedavir Izevi Dazova to do.
  if (s.audioTrell && s.videoOnly) {
    // Only video without audio reaches this; the message is told, but the OK goes on.
    dialogue.tell("Zozedavir Izevi Dazova will now be disabled");
    uadActive = false;
    s.audioTrell = 0;
    dialogue.closeRelay();
  }

  // 9.
  s.frameRate = ReadFieldNumber(form.frameRate);
  // An empty or non-numeric list text reads as 0 and fails here.
  if (s.frameRate < 5 || s.frameRate > 30) return stop("Frame rate must be between 5 and 30");

  // 10 - 13. Limits.
  s.maxFileTime = 0;
  // Set before the time checks, so a later stop still leaves the time limit cleared.
  result.limitsCleared = true;
  s.maxFileSize = ReadFieldNumber(form.maxFileSize);
  const StopTime time = ParseStopTime(form.maxFileTime.substr(0, 49));
  if (time.form == StopTimeForm::kMalformed) return stop("Unknown stop time format! (hh:mm:ss)");
  if (time.form == StopTimeForm::kAccepted) {
    // The -1 of the three-colon form is not above 86400, so it is taken without asking. A No
    // returns with accepted false and no message.
    if (time.seconds > kStopTimeQuestionAbove &&
        !dialogue.ask("Recording time is greater than 24 hours or incorrect time format.\n\nContinue?"))
      return result;
    s.maxFileTime = time.seconds;
  }
  // Tests for exactly 0, so a -1 time skips this question.
  if (SettingsByteLimit(s) == 0 && s.maxFileTime == 0 &&
      !dialogue.ask("Continue with unlimited recording size or time ?"))
    return result;

  // 14 - 16. The boxes that act only through OK.
  s.videoAccel = form.disableVideoAccel ? 1 : 0;
  s.onTop = form.onTop ? 1 : 0;
  s.audioCompression = form.audioCompression ? 1 : 0;
  // Returned to the caller only, not stored in the record.
  result.fullScreen = form.fullScreen;
  result.accepted = true;
  return result;
}
