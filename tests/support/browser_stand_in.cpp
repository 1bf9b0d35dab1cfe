#include "tests/support/browser_stand_in.h"

#include <sstream>

#include "tests/support/tavlo_driver.h"

BrowserStandIn::BrowserStandIn() : command_(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", nullptr) {
  registered_ = command_.Set("\"" + BuildFile("peers\\programs\\browser.exe") + "\" \"" +
                             folder_.File("opened.txt") + "\" \"%1\"");
}

std::vector<std::string> BrowserStandIn::Opened() const {
  std::string text;
  ReadTextFile(folder_.File("opened.txt"), text);
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // Strips CR so that CRLF lines compare equal to plain addresses.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> BrowserStandIn::WaitForOpened(size_t n, unsigned timeoutMs) const {
  Eventually([&] { return Opened().size() >= n; }, timeoutMs);
  // Read again after the wait, so this may hold fewer than n addresses when time ran out.
  return Opened();
}
