// The MPEG-4 codec DLL: "Microsoft MPEG-4 Video Codec V3" in the video compressor category.
#include "peers/dshow_base/factory.h"
#include "peers/mpeg4_codec/mpeg4_codec.h"

namespace {
const dsb::RegisteredPin kPins[] = {
    {L"Input", false, &MEDIATYPE_Video, &GUID_NULL},
    {L"Output", true, &MEDIATYPE_Video, &GUID_NULL},
};
const dsb::FilterTemplate kTemplates[] = {
    {&CLSID_TavloMpeg4Codec, L"Microsoft MPEG-4 Video Codec V3", &Mpeg4CodecFilter::Create,
     &CLSID_VideoCompressorCategory, MERIT_DO_NOT_USE, kPins, 2, nullptr},
};
}  // namespace

DSB_MODULE_TEMPLATES(kTemplates)
