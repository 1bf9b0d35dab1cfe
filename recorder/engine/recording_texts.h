// Texts of a running recording: the status line and the recording info box.
#pragma once
#include <cstdint>
#include <string>

// "Windows Media 9" and "Windows Media MPEG4": paused segments of these are joined by clipweld.
bool IsWindowsMediaProtocol(int32_t protocol);

// "WM9, 1200, 128, 15" and the like; empty for an unknown format.
std::string RecordingFormatLine(int32_t protocol, int32_t videoKbps, int32_t audioKbps,
                                int32_t frameRate);
// "Media Type: video/audio", "Media Type: audio", "Media Type: video"; empty when both
// Audio Only and Video Only are on.
std::string RecordingMediaLine(int32_t audioOnly, int32_t videoOnly);
// The info box's four lines: format, media, size in MB with two decimals, elapsed time.
std::string RecordingInfoText(const std::string& formatLine, const std::string& mediaLine,
                              uint64_t sizeBytes, const std::string& elapsed);

std::string RecordingStatusText(const std::string& fileName);  // "Recording: %s"
std::string RecordingStoppedText(uint64_t sizeBytes);          // "Recording Stopped: %.2f MB"

// The name under which the segments recorded before the last pause are kept when they cannot be
// joined to the rest: "Talk[2].wmv" gives "Talk[2] (earlier parts).wmv".
std::string EarlierPartsName(const std::string& currentName);
