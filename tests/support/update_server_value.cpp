#include "tests/support/update_server_value.h"

#include "recorder/update/update_site.h"
#include "ui/win.h"

std::string UpdateServerAddress(ServerMode mode) {
  char net[32] = {};
  const DWORD n = GetEnvironmentVariableA("TAVLO_UPDATE_NET", net, sizeof net);
  if (!n || n >= sizeof net) return {};
  return std::string(net) + "." + std::to_string(int(mode));
}

UpdateServerValue::UpdateServerValue() {
  char value[512] = {};
  DWORD size = sizeof value;
  had_ = RegGetValueA(HKEY_CURRENT_USER, kProductKey, kUpdateServerValue, RRF_RT_REG_SZ, nullptr,
                      value, &size) == ERROR_SUCCESS;
  if (had_) before_ = value;
}

UpdateServerValue::~UpdateServerValue() {
  if (had_)
    Set(before_);
  else
    Remove();
}

bool UpdateServerValue::Set(const std::string& host) {
  return RegSetKeyValueA(HKEY_CURRENT_USER, kProductKey, kUpdateServerValue, REG_SZ, host.c_str(),
                         DWORD(host.size() + 1)) == ERROR_SUCCESS;
}

bool UpdateServerValue::Remove() {
  const LSTATUS r = RegDeleteKeyValueA(HKEY_CURRENT_USER, kProductKey, kUpdateServerValue);
  return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
}
