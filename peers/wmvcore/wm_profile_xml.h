// Reading a Windows Media profile text (the XML that LoadProfileByData takes): the profile's
// name and streams with their bit rates, audio format, video size and frame time. Pure text,
// no Windows types; the stand-in wmvcore.dll turns the result into its profile objects.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct WmGuid {
  uint32_t data1 = 0;
  uint16_t data2 = 0, data3 = 0;
  uint8_t data4[8] = {};
  bool operator==(const WmGuid& o) const;
  bool operator!=(const WmGuid& o) const { return !(*this == o); }
};

// "{73647561-0000-0010-8000-00AA00389B71}" (braces optional, hex digits of either case).
bool ParseWmGuid(const std::string& text, WmGuid* guid);

extern const WmGuid kWmMediaTypeAudio;  // {73647561-0000-0010-8000-00AA00389B71}
extern const WmGuid kWmMediaTypeVideo;  // {73646976-0000-0010-8000-00AA00389B71}

struct WmWaveFormat {
  uint16_t formatTag = 0;
  uint16_t channels = 0;
  uint32_t samplesPerSec = 0;
  uint32_t avgBytesPerSec = 0;
  uint16_t blockAlign = 0;
  uint16_t bitsPerSample = 0;
  std::vector<uint8_t> codecData;  // the bytes after WAVEFORMATEX (cbSize of them)
};

struct WmVideoFormat {
  uint32_t bitRate = 0;        // dwbitrate, bit/s
  uint32_t bitErrorRate = 0;
  int64_t avgTimePerFrame = 0;  // 100-ns units; 0 when the profile leaves it open
  int32_t rcSource[4] = {};     // left, top, right, bottom
  int32_t rcTarget[4] = {};
  int32_t width = 0;
  int32_t height = 0;  // as written: negative for a top-down image
  uint16_t planes = 1;
  uint16_t bitCount = 0;
  uint32_t compression = 0;  // four-character code, little-endian as in BITMAPINFOHEADER
  uint32_t sizeImage = 0;
  int32_t xPelsPerMeter = 0, yPelsPerMeter = 0;
  uint32_t clrUsed = 0, clrImportant = 0;
  int64_t maxKeyFrameSpacing = 0;  // videomediaprops, 100-ns units
  uint32_t quality = 0;
};

enum class WmStreamKind { kAudio, kVideo };

struct WmProfileStream {
  WmStreamKind kind = WmStreamKind::kAudio;
  WmGuid majorType, subType;
  uint16_t number = 0;  // 1 to 63, unique in the profile
  std::string name, inputName, decoderComplexity, language;  // UTF-8
  uint32_t bitrate = 0;        // bit/s
  uint32_t bufferWindow = 0;   // ms; "-1" reads as 0xFFFFFFFF (the runtime's choice)
  bool reliable = false;
  bool fixedSizeSamples = false;
  bool temporalCompression = false;
  uint32_t sampleSize = 0;
  WmWaveFormat audio;  // kAudio
  WmVideoFormat video;  // kVideo
};

struct WmProfileData {
  uint32_t version = 0x90000;
  std::string name, description;
  std::vector<WmProfileStream> streams;  // in document order
};

// Largest text accepted: real profiles are a few kilobytes.
constexpr size_t kWmProfileMaxBytes = 1 << 20;

// Parses text (UTF-8). On failure returns false, leaves *profile unspecified and puts a short
// reason into *error.
bool ParseWmProfile(const std::string& text, WmProfileData* profile, std::string* error);
