// The recorder's settings record: every user choice, persisted in Settings.ini.
#pragma once
#include <cstdint>

enum : int32_t {
  kProtocolMpeg2 = 0,
  kProtocolWindowsMedia9 = 1,
  kProtocolMpeg1 = 2,
  kProtocolWindowsMediaMpeg4 = 3,
};

struct SettingsRecord {
  char recordingFolder[260] = {};
  int32_t protocol = kProtocolWindowsMedia9;
  int32_t videoBitrate = 0;   // kbit/s
  int32_t audioBitrate = 0;   // kbit/s
  int32_t frameRate = 0;      // frames per second
  char audioSource[100] = {};
  char audioInput[100] = {};
  char audioOutput[100] = {};
  int32_t maxFileSize = 0;    // MB, 0 = no limit
  int32_t maxFileTime = 0;    // seconds, <= 0 = no limit
  int32_t audioTestDone = 0;
  int32_t hide = 0;
  int32_t audioOnly = 0;
  int32_t videoOnly = 0;
  int32_t videoAccel = 0;
  int32_t onTop = 0;
  int32_t audioMessage = 0;
  int32_t videoMessage = 0;   // written as 0, never read back
  int32_t player = 0;
  int32_t audioTrell = 0;
  int32_t audioCompression = 0;
  int32_t autoWnd = 0;
  int32_t install = 0;
};

// Max File Size in bytes; 0 means no limit. Negative sizes count as no limit too.
inline uint64_t SettingsByteLimit(const SettingsRecord& s) {
  return s.maxFileSize > 0 ? uint64_t(s.maxFileSize) * 1048576u : 0;
}
