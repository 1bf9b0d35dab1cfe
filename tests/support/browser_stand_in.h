// The default browser's stand-in (peers/browser) registered as the shell's "open" command for
// http addresses while the object lives; what was registered before is put back afterwards.
#pragma once
#include <string>
#include <vector>

#include "tests/support/registry_text.h"
#include "tests/support/temp_folder.h"

class BrowserStandIn {
 public:
  BrowserStandIn();
  bool registered() const { return registered_; }
  // The addresses opened so far, in order.
  std::vector<std::string> Opened() const;
  // Waits until at least n addresses were opened; the addresses opened by then.
  std::vector<std::string> WaitForOpened(size_t n, unsigned timeoutMs = 15000) const;

 private:
  TempFolder folder_;
  ScopedRegistryText command_;
  bool registered_ = false;
};
