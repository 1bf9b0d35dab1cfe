/*
 * Builds the status and info-box texts from numbers and names, and the file name for segments that
 * could not be joined. Each function only builds and returns a new string.
 */
#include "recorder/engine/recording_texts.h"

#include <cstdio>

#include "recorder/settings/settings_record.h"

namespace {

constexpr double kMegabyte = 1048576.0;

std::string Megabytes(uint64_t bytes) {
  char text[64];
  // Bytes shown as mebibytes with two decimals: 5242880 bytes gives "5.00".
  snprintf(text, sizeof text, "%.2f", double(bytes) / kMegabyte);
  return text;
}

}  // namespace

bool IsWindowsMediaProtocol(int32_t protocol) {
  return protocol == kProtocolWindowsMedia9 || protocol == kProtocolWindowsMediaMpeg4;
}

std::string RecordingFormatLine(int32_t protocol, int32_t videoKbps, int32_t audioKbps,
                                int32_t frameRate) {
  const char* name = nullptr;
  switch (protocol) {
    case kProtocolMpeg2: name = "MPEG-2"; break;
    case kProtocolWindowsMedia9: name = "WM9"; break;
    case kProtocolMpeg1: name = "MPEG-1"; break;
    case kProtocolWindowsMediaMpeg4: name = "WM-MP4"; break;
    default: return {};
  }
  return std::string(name) + ", " + std::to_string(videoKbps) + ", " +
         std::to_string(audioKbps) + ", " + std::to_string(frameRate);
}

std::string RecordingMediaLine(int32_t audioOnly, int32_t videoOnly) {
  if (!videoOnly) return audioOnly ? "Media Type: audio" : "Media Type: video/audio";
  return audioOnly ? "" : "Media Type: video";
}

std::string RecordingInfoText(const std::string& formatLine, const std::string& mediaLine,
                              uint64_t sizeBytes, const std::string& elapsed) {
  // CR LF separates the lines for the multi-line edit box, and each line starts with a space.
  return " " + formatLine + "\r\n " + mediaLine + "\r\n File Size: " + Megabytes(sizeBytes) +
         " MB\r\n File Time: " + elapsed;
}

std::string RecordingStatusText(const std::string& fileName) { return "Recording: " + fileName; }

std::string RecordingStoppedText(uint64_t sizeBytes) {
  return "Recording Stopped: " + Megabytes(sizeBytes) + " MB";
}

std::string EarlierPartsName(const std::string& currentName) {
  const size_t dot = currentName.rfind('.');
  // With no dot, or a dot only at the start such as ".wmv", the suffix goes at the end: "Talk"
  // gives "Talk (earlier parts)". The last dot is the one used, so "a.b.wmv" gives "a.b (earlier
  // parts).wmv".
  if (dot == std::string::npos || dot == 0) return currentName + " (earlier parts)";
  return currentName.substr(0, dot) + " (earlier parts)" + currentName.substr(dot);
}
