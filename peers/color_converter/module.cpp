// The colour converter DLL: "Color Space Converter" among the ordinary DirectShow filters.
#include "peers/color_converter/color_converter.h"
#include "peers/dshow_base/factory.h"

namespace {
const dsb::RegisteredPin kPins[] = {
    {L"Input", false, &MEDIATYPE_Video, &GUID_NULL},
    {L"XForm Out", true, &MEDIATYPE_Video, &GUID_NULL},
};
const dsb::FilterTemplate kTemplates[] = {
    {&CLSID_TavloColorConverter, L"Color Space Converter", &ColorConverterFilter::Create,
     &CLSID_LegacyAmFilterCategory, MERIT_DO_NOT_USE, kPins, 2, nullptr},
};
}  // namespace

DSB_MODULE_TEMPLATES(kTemplates)
