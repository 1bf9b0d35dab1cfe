/*
 * Converts a SettingsRecord to and from its line-based text. One key table with field offsets
 * drives reading and SettingsEqual's comparison: ApplySettingsText cuts the bytes into lines, and
 * ApplyLine stores the first matching key's value. FormatSettingsText writes its keys by hand,
 * between a header, two star lines and a closing notice. ParseSettingsInt and CopyToField are the
 * value readers.
 */
#include "recorder/settings/settings_text.h"

#include <climits>
#include <cstddef>
#include <cstring>

namespace {

const char kHeader[] = "Vendral Settings -- Do not delete or alter";
const char kNotice[] = "Copyright (C) Tavlo Software. All rights reserved.";
const std::string kStars(53, '*');

enum class Kind { Text, Int };

struct Key {
  const char* name;  // including colon and blank
  Kind kind;
  size_t offset;     // of the field in SettingsRecord
  size_t capacity;   // text fields only
};

// sizeof on the member gives the array length, so each text value is cut to fit its field.
#define TEXT_KEY(n, f) {n, Kind::Text, offsetof(SettingsRecord, f), sizeof(SettingsRecord::f)}
#define INT_KEY(n, f) {n, Kind::Int, offsetof(SettingsRecord, f), 0}

// The order in which a line is matched: the first key found anywhere in the line takes it.
// "Video Message: " is written but deliberately never read back.
const Key kReadKeys[] = {
    TEXT_KEY("Recording Folder: ", recordingFolder),
    INT_KEY("Protocol: ", protocol),
    INT_KEY("Video Bitrate: ", videoBitrate),
    INT_KEY("Audio Bitrate: ", audioBitrate),
    INT_KEY("Frame Rate: ", frameRate),
    TEXT_KEY("Audio Source: ", audioSource),
    TEXT_KEY("Audio Input: ", audioInput),
    TEXT_KEY("Audio Output: ", audioOutput),
    INT_KEY("Max File Size: ", maxFileSize),
    INT_KEY("Max File Time: ", maxFileTime),
    INT_KEY("Audio Test Done: ", audioTestDone),
    INT_KEY("Hide: ", hide),
    INT_KEY("Audio Only: ", audioOnly),
    INT_KEY("Video Only: ", videoOnly),
    INT_KEY("Video Accel: ", videoAccel),
    INT_KEY("OnTop: ", onTop),
    INT_KEY("Audio Message: ", audioMessage),
    INT_KEY("Player: ", player),
    INT_KEY("Audio_Trell: ", audioTrell),
    INT_KEY("Audio Compression: ", audioCompression),
    INT_KEY("AutoWnd: ", autoWnd),
    INT_KEY("Install: ", install),
};

// The value is the rest of the line after the key, trailing blanks included; a line with no key
// changes nothing. Example: "Hide: 1" sets hide to 1.
void ApplyLine(std::string_view line, SettingsRecord& s) {
  for (const Key& key : kReadKeys) {
    size_t at = line.find(key.name);
    if (at == std::string_view::npos) continue;
    std::string_view value = line.substr(at + std::strlen(key.name));
    // Fields are reached by byte offset, so the table must match the record's layout.
    char* base = reinterpret_cast<char*>(&s);
    if (key.kind == Kind::Text)
      CopyToField(base + key.offset, key.capacity, value);
    else
      *reinterpret_cast<int32_t*>(base + key.offset) = ParseSettingsInt(value);
    return;
  }
}

}  // namespace

// Text fields are compared only up to their terminator, so leftover bytes after it do not matter.
// videoMessage is outside the read table and is compared on its own.
bool SettingsEqual(const SettingsRecord& a, const SettingsRecord& b) {
  const char* pa = reinterpret_cast<const char*>(&a);
  const char* pb = reinterpret_cast<const char*>(&b);
  for (const Key& key : kReadKeys) {
    if (key.kind == Kind::Text
            ? std::strcmp(pa + key.offset, pb + key.offset) != 0
            : std::memcmp(pa + key.offset, pb + key.offset, sizeof(int32_t)) != 0)
      return false;
  }
  return a.videoMessage == b.videoMessage;
}

void CopyToField(char* field, size_t capacity, std::string_view text) {
  if (capacity == 0) return;
  // Example: capacity 100 and 150 characters of text copy 99 and put the zero at index 99.
  size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

// Example: " -42abc" gives -42, while "+", "abc" and "" give 0.
int32_t ParseSettingsInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Capping at INT_MAX + 1 lets "-2147483648" end as INT_MIN while "2147483648" ends as INT_MAX.
    if (value > int64_t(INT_MAX) + 1) value = int64_t(INT_MAX) + 1;  // saturate, keep reading digits
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return int32_t(value);
}

// The keys are listed here separately from kReadKeys, so a new field needs an entry in both.
std::string FormatSettingsText(const SettingsRecord& s) {
  std::string t;
  auto line = [&t](const char* key, std::string_view value) {
    t += key;
    t += value;
    t += "\r\n";
  };
  auto num = [&line](const char* key, int32_t v) { line(key, std::to_string(v)); };
  line(kHeader, "");
  line(kStars.c_str(), "");
  line("Recording Folder: ", s.recordingFolder);
  num("Protocol: ", s.protocol);
  num("Video Bitrate: ", s.videoBitrate);
  num("Audio Bitrate: ", s.audioBitrate);
  num("Frame Rate: ", s.frameRate);
  line("Audio Source: ", s.audioSource);
  line("Audio Input: ", s.audioInput);
  line("Audio Output: ", s.audioOutput);
  num("Max File Size: ", s.maxFileSize);
  num("Max File Time: ", s.maxFileTime);
  num("Audio Test Done: ", s.audioTestDone);
  num("Hide: ", s.hide);
  num("Audio Only: ", s.audioOnly);
  num("Video Only: ", s.videoOnly);
  num("Video Accel: ", s.videoAccel);
  num("OnTop: ", s.onTop);
  num("Audio Message: ", s.audioMessage);
  // Always 0, whatever s.videoMessage holds.
  num("Video Message: ", 0);
  num("Player: ", s.player);
  num("Audio_Trell: ", s.audioTrell);
  num("Audio Compression: ", s.audioCompression);
  num("AutoWnd: ", s.autoWnd);
  num("Install: ", s.install);
  line(kStars.c_str(), "");
  // No CR LF follows the notice, so the text ends without a line end and ApplySettingsText ignores
  // that last line.
  t += kNotice;
  return t;
}

void ApplySettingsText(std::string_view bytes, SettingsRecord& s) {
  // Text mode: CR LF counts as one line end. Pieces hold at most 255 characters.
  const size_t kPiece = 255;
  std::string piece;
  size_t i = 0;
  while (i < bytes.size()) {
    piece.clear();
    bool ended = false;
    while (i < bytes.size() && piece.size() < kPiece) {
      char c = bytes[i++];
      if (c == '\r' && i < bytes.size() && bytes[i] == '\n') continue;  // CR of CR LF
      if (c == '\n') { ended = true; break; }
      piece += c;
    }
    // When the 255-character limit cut the piece, reading goes on at the next byte. The rest of an
    // over-long line then forms its own piece and is applied if it ends with LF.
    if (!ended) continue;  // no line end within the piece: ignored
    // Keys and values end at a zero byte, as in the C string the line is.
    std::string_view line(piece.c_str());
    ApplyLine(line, s);
  }
}
