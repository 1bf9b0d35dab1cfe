/*
 * Implements ScopedRegistryText: the constructor records whether the value existed and what it
 * held, and the destructor either writes that text back with Set or deletes the value with Remove.
 */
#include "tests/support/registry_text.h"

ScopedRegistryText::ScopedRegistryText(HKEY root, std::string key, const char* name)
    : root_(root), key_(std::move(key)), name_(name) {
  // Only REG_SZ values that fit in 2048 bytes, terminator included, are read; a longer value or
  // one of another type counts as absent, so the destructor calls Remove.
  char value[2048] = {};
  DWORD size = sizeof value;
  had_ = RegGetValueA(root_, key_.c_str(), name_, RRF_RT_REG_SZ, nullptr, value, &size) ==
         ERROR_SUCCESS;
  if (had_) before_ = value;
}

ScopedRegistryText::~ScopedRegistryText() {
  if (had_)
    Set(before_);
  else
    Remove();
}

bool ScopedRegistryText::Set(const std::string& text) {
  return RegSetKeyValueA(root_, key_.c_str(), name_, REG_SZ, text.c_str(), DWORD(text.size() + 1)) ==
         ERROR_SUCCESS;
}

bool ScopedRegistryText::Remove() {
  const LSTATUS r = RegDeleteKeyValueA(root_, key_.c_str(), name_);
  // A value that is already gone counts as removed, so the destructor still succeeds when the test
  // never set one.
  return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
}
