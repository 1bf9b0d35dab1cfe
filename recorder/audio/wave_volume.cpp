#include "recorder/audio/wave_volume.h"

namespace {

// Wine keeps a volume per opened stream, so the handle stays open for the rest of the process:
// what is set through it is what is read back.
HWAVEOUT g_deviceZero = nullptr;

template <typename Call>
MMRESULT OnDeviceZero(Call call) {
  const MMRESULT r = call(reinterpret_cast<HWAVEOUT>(static_cast<UINT_PTR>(0)));
  if (r == MMSYSERR_NOERROR) return r;
  if (!g_deviceZero) {
    WAVEFORMATEX format = {WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
    if (waveOutOpen(&g_deviceZero, 0, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
      g_deviceZero = nullptr;
      return r;
    }
  }
  return call(g_deviceZero);
}

}  // namespace

MMRESULT GetWaveOutVolume(DWORD* volume) {
  return OnDeviceZero([&](HWAVEOUT h) { return waveOutGetVolume(h, volume); });
}

MMRESULT SetWaveOutVolume(DWORD volume) {
  return OnDeviceZero([&](HWAVEOUT h) { return waveOutSetVolume(h, volume); });
}
