/*
 * Stands in for the web browser during a test. Construction points the shell's http open command
 * at a helper program, passing it opened.txt from the object's folder and the address. Destruction
 * restores the command found before, or deletes the value if there was none. Opened and
 * WaitForOpened read that file back as lines.
 */
#include "tests/e2e/browser_stand_in.h"

#include <sstream>

#include "tests/e2e/tavlo_driver.h"
#include "ui/win.h"

namespace {

// Where the shell looks up the command that opens an http address.
const HKEY kRoot = HKEY_CLASSES_ROOT;
const char kCommandKey[] = "http\\shell\\open\\command";

bool SetCommand(const std::string& command) {
  // The size counts the terminating NUL that a REG_SZ value stores.
  return RegSetKeyValueA(kRoot, kCommandKey, nullptr, REG_SZ, command.c_str(),
                         DWORD(command.size() + 1)) == ERROR_SUCCESS;
}

}  // namespace

BrowserStandIn::BrowserStandIn() {
  char value[1024] = {};
  DWORD size = sizeof value;
  had_ = RegGetValueA(kRoot, kCommandKey, nullptr, RRF_RT_REG_SZ, nullptr, value, &size) ==
         ERROR_SUCCESS;
  if (had_) before_ = value;
  registered_ = SetCommand("\"" + BuildFile("peers\\programs\\browser.exe") + "\" \"" +
                           folder_.File("opened.txt") + "\" \"%1\"");
}

BrowserStandIn::~BrowserStandIn() {
  if (had_)
    SetCommand(before_);
  else
    RegDeleteKeyValueA(kRoot, kCommandKey, nullptr);
}

std::vector<std::string> BrowserStandIn::Opened() const {
  std::string text;
  ReadTextFile(folder_.File("opened.txt"), text);
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // Drops a trailing carriage return so CRLF lines compare equal to plain strings.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> BrowserStandIn::WaitForOpened(size_t n, unsigned timeoutMs) const {
  // The wait's outcome is ignored; callers must check how many lines came back.
  Eventually([&] { return Opened().size() >= n; }, timeoutMs);
  return Opened();
}
