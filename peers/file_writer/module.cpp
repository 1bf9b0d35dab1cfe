// The file writer DLL: CLSID_FileWriter taken over from the platform's qcap.dll in our prefix.
#include "peers/dshow_base/factory.h"
#include "peers/file_writer/file_writer.h"

namespace {
const dsb::FilterTemplate kTemplates[] = {
    {&CLSID_FileWriter, L"File writer", &FileWriterFilter::Create, nullptr, MERIT_DO_NOT_USE,
     nullptr, 0, L"C:\\windows\\system32\\qcap.dll"},
};
}  // namespace

DSB_MODULE_TEMPLATES(kTemplates)
