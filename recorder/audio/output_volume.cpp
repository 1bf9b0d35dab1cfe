/*
 * Links the panel's volume slider to the first wave output device. Reading passes device-count,
 * capability and volume-support checks before it asks for the volume. A slider move sets both
 * channels and sends the raw position to the meter program.
 */
#include "recorder/audio/output_volume.h"

#include "protocol/names.h"
#include "recorder/app/status_line.h"
#include "recorder/audio/level_meter.h"
#include "recorder/audio/volume_scale.h"
#include "recorder/audio/wave_volume.h"
#include "ui/controls.h"

void ReadOutputVolume(HWND slider) {
  if (waveOutGetNumDevs() == 0) {
    SetStatusText("Cannot find the audio device");
    return;
  }
  WAVEOUTCAPSA caps = {};
  if (waveOutGetDevCapsA(0, &caps, sizeof caps) != MMSYSERR_NOERROR) {
    SetStatusText("Cannot read the audio device");
    return;
  }
  if (!(caps.dwSupport & WAVECAPS_VOLUME)) {
    SetStatusText("Volume not supported");
    return;
  }
  DWORD volume = 0;
  if (GetWaveOutVolume(&volume) != MMSYSERR_NOERROR) {
    SetStatusText("Cannot read the audio device");  // the slider keeps its position
    return;
  }
  // A word with the left channel at 0x8000 and the right at 0 puts the slider at 50.
  SliderSetPos(slider, audio::SliderFromVolume(volume));
}

void VolumeSliderMoved(HWND slider) {
  const int position = SliderPos(slider);
  SetWaveOutVolume(audio::VolumeFromSlider(position));
  PostMeterCommand(unsigned(proto::kMeterVolume), position);
}
