// The WAV Dest DLL: "WAV Dest" among the ordinary DirectShow filters.
#include "peers/dshow_base/factory.h"
#include "peers/wav_dest/wav_dest.h"

namespace {
const dsb::RegisteredPin kPins[] = {
    {L"In", false, &MEDIATYPE_Audio, &GUID_NULL},
};
const dsb::FilterTemplate kTemplates[] = {
    {&CLSID_TavloWavDest, L"WAV Dest", &WavDestFilter::Create, &CLSID_LegacyAmFilterCategory,
     MERIT_DO_NOT_USE, kPins, 1, nullptr},
};
}  // namespace

DSB_MODULE_TEMPLATES(kTemplates)
