#include "tests/support/update_server_value.h"

#include "recorder/update/update_site.h"

std::string UpdateServerAddress(ServerMode mode) {
  char net[32] = {};
  const DWORD n = GetEnvironmentVariableA("TAVLO_UPDATE_NET", net, sizeof net);
  // An unset variable gives 0, and one too long for the buffer gives its needed size, which is at
  // least 32; both give an empty address. Otherwise the mode's number follows a dot, e.g. 2 for
  // kNewer.
  if (!n || n >= sizeof net) return {};
  return std::string(net) + "." + std::to_string(int(mode));
}

UpdateServerValue::UpdateServerValue()
    : ScopedRegistryText(HKEY_CURRENT_USER, kProductKey, kUpdateServerValue) {}
