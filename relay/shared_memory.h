// The relay program's handle on the hook block and its kernel objects. Each object is opened
// when the hook library made it first, else created; any handle may stay null.
#pragma once
#include "ui/win.h"

#include <cstdint>

class CSharedMemory {
 public:
  CSharedMemory();
  virtual ~CSharedMemory();
  CSharedMemory(const CSharedMemory&) = delete;
  CSharedMemory& operator=(const CSharedMemory&) = delete;

  // The whole hook block, or nullptr when it could not be set up (a block someone else made
  // smaller than the hook block counts as absent).
  uint8_t* View() const { return view_; }
  HANDLE RecordReady() const { return recordReady_; }
  HANDLE RecordConsumed() const { return recordConsumed_; }
  bool Created() const { return created_ != 0; }

  // The 32-bit fields behind the record area.
  uint32_t Field(uint32_t offset) const;
  void SetField(uint32_t offset, uint32_t value);

 private:
  HANDLE mapping_ = nullptr;
  uint8_t* view_ = nullptr;
  HANDLE writersMutex_ = nullptr;
  HANDLE recordReady_ = nullptr;
  HANDLE recordConsumed_ = nullptr;
  int created_ = 0;
};
