// The AVI multiplexer DLL: CLSID_AviDest taken over from the platform's qcap.dll in our
// prefix (its filter-mapper entry "AVI Mux" then creates ours).
#include "peers/avi_mux/avi_mux.h"
#include "peers/dshow_base/factory.h"

namespace {
const dsb::FilterTemplate kTemplates[] = {
    {&CLSID_AviDest, L"AVI Mux", &AviMuxFilter::Create, nullptr, MERIT_DO_NOT_USE, nullptr, 0,
     L"C:\\windows\\system32\\qcap.dll"},
};
}  // namespace

DSB_MODULE_TEMPLATES(kTemplates)
