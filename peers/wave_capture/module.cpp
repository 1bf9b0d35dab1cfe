// The wave capture DLL: "Tavlo Wave Capture" in the audio capture device category.
#include "peers/dshow_base/factory.h"
#include "peers/wave_capture/wave_capture.h"

namespace {
const dsb::RegisteredPin kPins[] = {
    {L"Capture", true, &MEDIATYPE_Audio, &MEDIASUBTYPE_PCM},
};
const dsb::FilterTemplate kTemplates[] = {
    {&CLSID_TavloWaveCapture, L"Tavlo Wave Capture", &WaveCaptureFilter::Create,
     &CLSID_AudioInputDeviceCategory, MERIT_DO_NOT_USE, kPins, 1, nullptr},
};
}  // namespace

DSB_MODULE_TEMPLATES(kTemplates)
