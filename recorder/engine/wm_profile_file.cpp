/*
 * Writes a Windows Media profile to the program folder. Video values are checked against the
 * bounds and the audio rate against the table first. The text is then built by the wm_profile_text
 * functions, widened to UTF-16 into a zero-filled buffer of kProfileFileBytes, and traced. The
 * whole buffer goes to disk. Each public function returns 1 on success and 0 on any failure,
 * showing a message for every failure except out-of-bounds video values.
 */
#include "recorder/engine/wm_profile_file.h"

#include <vector>

#include "recorder/engine/wm_profile_text.h"
#include "ui/handles.h"
#include "ui/message_box.h"
#include "ui/program_folder.h"
#include "ui/trace.h"

namespace {

// Only this many ANSI bytes of the profile reach the trace; a longer profile is still written in
// full.
constexpr int kTracedProfileBytes = 4800;

const WmAudioRow* AudioRowOrRefuse(int32_t audioKbps) {
  const WmAudioRow* row = FindWmAudioRow(audioKbps);
  if (!row)
    ShowMessageF(MB_OK,
                 "The audio bit rate %d kbit/s cannot be used for Windows Media 9. "
                 "Choose %s kbit/s in the settings.",
                 int(audioKbps), WmAudioRatesText().c_str());
  return row;
}

int WriteProfileText(const std::string& text) {
  // Zero-filled: whatever the text leaves of the 20,000 bytes stays zero.
  std::vector<wchar_t> wide(kProfileFileBytes / sizeof(wchar_t), L'\0');
  // The last wide character is kept out of the conversion, so it stays zero. A text too long for
  // the buffer fails here and writes no file. Empty text skips the conversion and would write
  // zeros only.
  if (!text.empty() && !MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), wide.data(),
                                            int(wide.size()) - 1)) {
    ShowMessage("Cannot write profile");
    return 0;
  }

  char traced[kTracedProfileBytes + 1] = {};
  // traced has one byte more than the call may fill, and that byte stays zero, so Trace always
  // receives a terminated string.
  WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, traced, kTracedProfileBytes, nullptr, nullptr);
  Trace("\r\nNorvProfile: \r\n\r\n%s", traced);

  FileHandle file(CreateFileA(ProfileFilePath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    ShowMessage("Cannot create profile  file");
    return 0;
  }
  DWORD written = 0;
  // The full buffer is written rather than the text's length, so the file is always exactly
  // kProfileFileBytes long. A short write counts as a failure.
  if (!WriteFile(file.get(), wide.data(), kProfileFileBytes, &written, nullptr) ||
      written != kProfileFileBytes) {
    ShowMessage("Cannot write profile");
    return 0;
  }
  return 1;
}

}  // namespace

std::string ProfileFilePath() { return std::string(ProgramFolder()) + "\\NorvProf.prx"; }

int WriteVideoOnlyProfile(int32_t width, int32_t height, int32_t videoKbps, int32_t fps) {
  // A size, bit rate or frame rate outside the bounds returns 0 without a message.
  if (!WmVideoProfileInBounds(width, height, videoKbps, fps)) return 0;
  return WriteProfileText(WmVideoOnlyProfileText(width, height, videoKbps, fps));
}

int WriteAudioOnlyProfile(int32_t audioKbps) {
  const WmAudioRow* audio = AudioRowOrRefuse(audioKbps);
  if (!audio) return 0;
  return WriteProfileText(WmAudioOnlyProfileText(*audio));
}

int WriteAudioVideoProfile(int32_t width, int32_t height, int32_t videoKbps, int32_t audioKbps,
                           int32_t fps) {
  if (!WmVideoProfileInBounds(width, height, videoKbps, fps)) return 0;
  const WmAudioRow* audio = AudioRowOrRefuse(audioKbps);
  if (!audio) return 0;
  return WriteProfileText(WmAudioVideoProfileText(width, height, videoKbps, *audio, fps));
}
