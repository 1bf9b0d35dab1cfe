/*
 * Keeps each mixer line's switch as a REG_DWORD named after the line under kMixerKey in
 * HKEY_CURRENT_USER, and maps a line to the waveIn device that feeds it. Reads fall back to the
 * line's default, and FirstEnabledLine scans in table order, so the earliest enabled line is the
 * one recorded.
 */
#include "peers/wave_capture/mixer_lines.h"

#include "peers/wave_capture/wave_input.h"

// Order matters: FirstEnabledLine takes the first enabled entry, and the filter builds its mixer
// pins with indexes 0 to 2 into this table.
const MixerLine kMixerLines[kMixerLineCount] = {
    {L"Stereo Mix", LineInput::kPlayback, true},
    {L"Microphone", LineInput::kDefaultInput, false},
    {L"Line In", LineInput::kUnplugged, false},
};

const wchar_t kMixerKey[] = L"Software\\Tavlo Peers\\Wave Capture\\Lines";

bool LineEnabled(int line) {
  if (line < 0 || line >= kMixerLineCount) return false;
  DWORD value = 0, size = sizeof value, type = 0;
  LSTATUS s = RegGetValueW(HKEY_CURRENT_USER, kMixerKey, kMixerLines[line].name,
                           RRF_RT_REG_DWORD, &type, &value, &size);
  // Any read failure, a missing value or a value that is not a DWORD, gives the line's default.
  if (s != ERROR_SUCCESS) return kMixerLines[line].on_by_default;
  return value != 0;
}

HRESULT SetLineEnabled(int line, bool enabled) {
  if (line < 0 || line >= kMixerLineCount) return E_INVALIDARG;
  HKEY key = nullptr;
  LSTATUS s = RegCreateKeyExW(HKEY_CURRENT_USER, kMixerKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                              &key, nullptr);
  if (s != ERROR_SUCCESS) return HRESULT_FROM_WIN32(s);
  DWORD value = enabled ? 1 : 0;
  s = RegSetValueExW(key, kMixerLines[line].name, 0, REG_DWORD,
                     reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
  return HRESULT_FROM_WIN32(s);
}

int FirstEnabledLine() {
  for (int i = 0; i < kMixerLineCount; ++i)
    if (LineEnabled(i)) return i;
  return -1;
}

bool LineSilent(int line) {
  return line < 0 || line >= kMixerLineCount || kMixerLines[line].input == LineInput::kUnplugged;
}

UINT LineDevice(int line) {
  // Only a microphone line uses WAVE_MAPPER; playback lines, unplugged lines and -1 all use the
  // playback monitor.
  if (!LineSilent(line) && kMixerLines[line].input == LineInput::kDefaultInput) return WAVE_MAPPER;
  return PlaybackMonitorDevice();
}
