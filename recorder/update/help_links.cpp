#include "recorder/update/help_links.h"

#include "ui/win.h"
#include <objbase.h>
#include <shellapi.h>

#include "recorder/update/update_site.h"

void OpenUserGuide() { OpenInBrowser(kUserGuideUrl); }

void OpenSettingsGuide() { OpenInBrowser(kSettingsGuideUrl); }

void OpenInBrowser(const char* url) {
  // The shell may hand the address to a COM handler: the calling thread needs an apartment (the
  // update check's thread has none of its own).
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  ShellExecuteA(nullptr, "open", url, nullptr, nullptr, SW_SHOWNORMAL);
  if (SUCCEEDED(com)) CoUninitialize();
}
