// Small owners for kernel handles and registry keys: released on every path.
#pragma once
#include "ui/win.h"

// Owns a kernel handle and closes it on destruction or reset. Both INVALID_HANDLE_VALUE and null
// count as empty, because different APIs report failure with one or the other.
class FileHandle {
 public:
  explicit FileHandle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  ~FileHandle() { reset(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  explicit operator bool() const { return h_ != INVALID_HANDLE_VALUE && h_ != nullptr; }
  HANDLE get() const { return h_; }
  void reset(HANDLE h = INVALID_HANDLE_VALUE) {
    if (*this) CloseHandle(h_);
    h_ = h;
  }

 private:
  HANDLE h_;
};

// Owns a registry key, closed on destruction; null means no key.
class RegKey {
 public:
  RegKey() = default;
  ~RegKey() { reset(); }
  RegKey(const RegKey&) = delete;
  RegKey& operator=(const RegKey&) = delete;
  // Closes any key already held, then hands out the slot for an open call to fill, e.g.
  // RegOpenKeyExA(..., key.out()).
  HKEY* out() { reset(); return &k_; }
  HKEY get() const { return k_; }
  void reset() {
    if (k_) RegCloseKey(k_);
    k_ = nullptr;
  }

 private:
  HKEY k_ = nullptr;
};

// Owns a FindFirstFile search handle. Only INVALID_HANDLE_VALUE means none, since that is how
// FindFirstFile reports failure.
class FindHandle {
 public:
  explicit FindHandle(HANDLE h) : h_(h) {}
  ~FindHandle() { if (*this) FindClose(h_); }
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;
  explicit operator bool() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }

 private:
  HANDLE h_;
};
