// The recording lines of the wave capture device, as a sound card's mixer has them. Which
// lines are on is kept in the registry (HKEY_CURRENT_USER), like a card's mixer settings, so
// every instance of the device and every process sees the same choice.
#pragma once
#include <windows.h>
#include <mmsystem.h>

// What a line records: what the computer plays (the playback monitor), the default wave input
// (a microphone), or nothing (a jack with nothing plugged in: silence).
enum class LineInput { kPlayback, kDefaultInput, kUnplugged };

struct MixerLine {
  const wchar_t* name;
  LineInput input;
  bool on_by_default;
};

constexpr int kMixerLineCount = 3;
extern const MixerLine kMixerLines[kMixerLineCount];

// Key under HKEY_CURRENT_USER holding one REG_DWORD per line name (0 off, 1 on).
extern const wchar_t kMixerKey[];

bool LineEnabled(int line);
// HRESULT of the registry write.
HRESULT SetLineEnabled(int line, bool enabled);
// The first line that is on, or -1.
int FirstEnabledLine();
// Whether the line (-1 for none) records silence.
bool LineSilent(int line);
// The waveIn device that carries the line's sound, or paces its silence.
UINT LineDevice(int line);
