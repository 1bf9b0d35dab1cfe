#include "recorder/audio/wave_volume.h"

namespace {

template <typename Call>
MMRESULT OnDeviceZero(Call call) {
  MMRESULT r = call(reinterpret_cast<HWAVEOUT>(static_cast<UINT_PTR>(0)));
  if (r == MMSYSERR_NOERROR) return r;
  WAVEFORMATEX format = {WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
  HWAVEOUT out = nullptr;
  if (waveOutOpen(&out, 0, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) return r;
  r = call(out);
  waveOutClose(out);
  return r;
}

}  // namespace

MMRESULT GetWaveOutVolume(DWORD* volume) {
  return OnDeviceZero([&](HWAVEOUT h) { return waveOutGetVolume(h, volume); });
}

MMRESULT SetWaveOutVolume(DWORD volume) {
  return OnDeviceZero([&](HWAVEOUT h) { return waveOutSetVolume(h, volume); });
}
