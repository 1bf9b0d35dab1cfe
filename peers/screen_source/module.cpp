// The screen-capture source DLL: "URevazaDarture" in the video input device category.
#include "peers/dshow_base/factory.h"
#include "peers/screen_source/screen_source.h"

namespace {
const dsb::RegisteredPin kPins[] = {
    {L"Capture", true, &MEDIATYPE_Video, &MEDIASUBTYPE_RGB24},
};
const dsb::FilterTemplate kTemplates[] = {
    {&CLSID_URevazaDarture, L"URevazaDarture", &ScreenSourceFilter::Create,
     &CLSID_VideoInputDeviceCategory, MERIT_DO_NOT_USE, kPins, 1, nullptr},
};
}  // namespace

DSB_MODULE_TEMPLATES(kTemplates)
