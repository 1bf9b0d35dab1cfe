/*
 * Reads the capture rectangle and frame rate from the machine registry key into a CaptureConfig.
 * Each value that cannot be read keeps its default, and the frame rate is brought into range;
 * every fallback is appended to the optional notes.
 */
#include "peers/screen_source/capture_config.h"

#include <windows.h>

#include <string>

#include "protocol/names.h"

bool CaptureConfig::Usable() const {
  return Width() > 0 && Height() > 0 && Width() <= kMaxCaptureSide && Height() <= kMaxCaptureSide;
}

namespace {

// Only a REG_DWORD of exactly four bytes is taken; otherwise *value keeps its prior default and a
// note is added.
bool ReadDword(HKEY key, const wchar_t* name, int* value, std::wstring* notes) {
  DWORD type = 0, data = 0, size = sizeof data;
  LONG rc = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size);
  if (rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof data) {
    *value = static_cast<int>(data);  // coordinates are signed 32-bit
    return true;
  }
  if (notes) *notes += std::wstring(L" ") + name + L" unreadable (default kept);";
  return false;
}

}  // namespace

CaptureConfig ReadCaptureConfig(std::wstring* notes) {
  CaptureConfig config;
  if (notes) notes->clear();
  HKEY key = nullptr;
  LONG rc = RegOpenKeyExW(HKEY_LOCAL_MACHINE, proto::kCaptureSourceKeyW, 0, KEY_READ, &key);
  if (rc != ERROR_SUCCESS) {
    if (notes) *notes = L" no configuration key (defaults used);";
    return config;
  }
  ReadDword(key, L"Left", &config.left, notes);
  ReadDword(key, L"Right", &config.right, notes);
  ReadDword(key, L"Top", &config.top, notes);
  ReadDword(key, L"Bottom", &config.bottom, notes);
  ReadDword(key, L"FrameRate", &config.frame_rate, notes);
  RegCloseKey(key);
  // A rate below 1, such as 0 or a stored 0xFFFFFFFF read as -1, becomes the default 30, not 1;
  // 240 becomes 120.
  if (config.frame_rate < kMinFrameRate) {
    if (notes) *notes += L" FrameRate below 1 (30 used);";
    config.frame_rate = kDefaultFrameRate;
  } else if (config.frame_rate > kMaxFrameRate) {
    if (notes) *notes += L" FrameRate above 120 (120 used);";
    config.frame_rate = kMaxFrameRate;
  }
  return config;
}
