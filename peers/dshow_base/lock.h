// A recursive lock (the filter lock) and its scope guard.
#pragma once
#include <windows.h>

namespace dsb {

// Wraps a CRITICAL_SECTION, so the owning thread may enter it again; each Lock needs a matching
// Unlock on that thread. It cannot be copied.
class CritSec {
 public:
  CritSec() { InitializeCriticalSection(&cs_); }
  ~CritSec() { DeleteCriticalSection(&cs_); }
  CritSec(const CritSec&) = delete;
  CritSec& operator=(const CritSec&) = delete;
  void Lock() { EnterCriticalSection(&cs_); }
  void Unlock() { LeaveCriticalSection(&cs_); }

 private:
  CRITICAL_SECTION cs_;
};

class AutoLock {
 public:
  // The lock is held exactly for the guard's scope and released on every exit path.
  explicit AutoLock(CritSec& cs) : cs_(cs) { cs_.Lock(); }
  ~AutoLock() { cs_.Unlock(); }
  AutoLock(const AutoLock&) = delete;
  AutoLock& operator=(const AutoLock&) = delete;

 private:
  CritSec& cs_;
};

}  // namespace dsb
