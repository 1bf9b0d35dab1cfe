// The ASF writer DLL: CLSID_WMAsfWriter, registered by class id only (the recorder creates it
// by class id; Wine has no filter of its own for it).
#include "peers/asf_writer/asf_writer.h"
#include "peers/dshow_base/factory.h"

namespace {
const dsb::FilterTemplate kTemplates[] = {
    {&CLSID_WMAsfWriter, L"WM ASF Writer", &AsfWriterFilter::Create, nullptr, MERIT_DO_NOT_USE,
     nullptr, 0, nullptr},
};
}  // namespace

DSB_MODULE_TEMPLATES(kTemplates)
