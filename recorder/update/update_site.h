// The maker's web site: the update server, the online user guide and the download page, and the
// registry value that points the update check at another server (a mirror, or a test server)
// without rebuilding.
#pragma once
#include <string>
#include <string_view>

constexpr char kDefaultUpdateHost[] = "www.tavlosoftware.com";
constexpr char kUserGuideUrl[] = "http://www.tavlosoftware.com/guide/index.html";
constexpr char kSettingsGuideUrl[] = "http://www.tavlosoftware.com/guide/settings.html";

// Under HKEY_CURRENT_USER. "Update Server" (text): the host name the check asks; missing or empty
// means the maker's server; a text that is no host name turns the check off.
constexpr char kProductKey[] = "Software\\Tavlo Software\\Tavlo";
constexpr char kUpdateServerValue[] = "Update Server";

// The download page lives on the server that announced the new version, so a mirror serves
// its own.
inline std::string DownloadPageUrl(std::string_view host) {
  return "http://" + std::string(host) + "/download.html";
}
