// The ACM Wrapper DLL: CLSID_ACMWrapper taken over from the platform's quartz.dll in our
// prefix. Registered by class id only: the platform's own filter-mapper entry "ACM Wrapper"
// names the same class id, so finding it by friendly name creates this one.
#include "peers/acm_wrapper/acm_wrapper.h"
#include "peers/dshow_base/factory.h"

namespace {
const dsb::FilterTemplate kTemplates[] = {
    {&CLSID_ACMWrapper, L"ACM Wrapper", &AcmWrapperFilter::Create, nullptr, MERIT_DO_NOT_USE,
     nullptr, 0, L"C:\\windows\\system32\\quartz.dll"},
};
}  // namespace

DSB_MODULE_TEMPLATES(kTemplates)
