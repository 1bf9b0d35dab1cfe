// A text value of the registry changed for as long as the object lives; what was there before
// (or nothing) is put back afterwards.
#pragma once
#include <string>

#include "ui/win.h"

class ScopedRegistryText {
 public:
  // name nullptr: the key's default value.
  ScopedRegistryText(HKEY root, std::string key, const char* name);
  ~ScopedRegistryText();
  ScopedRegistryText(const ScopedRegistryText&) = delete;
  ScopedRegistryText& operator=(const ScopedRegistryText&) = delete;
  bool Set(const std::string& text);
  bool Remove();

 private:
  HKEY root_;
  std::string key_;
  const char* name_;
  bool had_ = false;
  std::string before_;
};
