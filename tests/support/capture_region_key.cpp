/*
 * Writes and reads DWORD values under the capture source key in HKEY_LOCAL_MACHINE for tests.
 */
#include "tests/support/capture_region_key.h"

#include "protocol/names.h"

bool StoreCaptureValues(std::initializer_list<std::pair<const char*, DWORD>> values) {
  // Deleting first removes values left by earlier tests. Its failure when the key is absent is
  // ignored.
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, proto::kCaptureSourceKey);
  HKEY key;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, proto::kCaptureSourceKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                      nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  bool ok = true;
  // The call comes before "&& ok", so every value is still written after an earlier one fails.
  for (const auto& [name, value] : values)
    ok = RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                        sizeof value) == ERROR_SUCCESS && ok;
  RegCloseKey(key);
  return ok;
}

bool StoreCaptureRegion(DWORD left, DWORD top, DWORD right, DWORD bottom) {
  return StoreCaptureValues(
      {{"Left", left}, {"Top", top}, {"Right", right}, {"Bottom", bottom}, {"FrameRate", 30}});
}

DWORD StoredCaptureValue(const char* name, DWORD* type) {
  HKEY key;
  // value keeps 0xDEAD and t stays 0 when the key or the value is missing.
  DWORD value = 0xDEAD, size = sizeof value, t = 0;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, proto::kCaptureSourceKey, 0, KEY_READ, &key) == 0) {
    RegQueryValueExA(key, name, nullptr, &t, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
  }
  if (type) *type = t;
  return value;
}
