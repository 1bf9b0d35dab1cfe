// The hook library's side of the hook block: opens (or creates) the block and its objects and
// delivers one record at a time under the writers' mutex: write it, signal record-ready, wait
// for record-consumed. Used by the sndtap.dll stand-in and by the tests' block driver.
#pragma once
#include "ui/win.h"

#include <cstdint>
#include <functional>

#include "protocol/hook_record.h"
#include "protocol/names.h"

namespace peers {

class HookWriter {
 public:
  HookWriter() = default;
  ~HookWriter() { Close(); }
  HookWriter(const HookWriter&) = delete;
  HookWriter& operator=(const HookWriter&) = delete;

  // False when any of the block, the mutex or the two events is missing.
  bool Open();
  void Close();
  bool IsOpen() const { return view_ != nullptr; }
  uint8_t* View() const { return view_; }

  uint32_t Field(uint32_t offset) const;
  void SetField(uint32_t offset, uint32_t value);
  // The relay window named by the notify window field, when it still exists.
  HWND NotifyWindow() const;

  enum class Result { kConsumed, kStopped, kTimedOut, kFailed };
  // Fills the record area with fill (false from fill: nothing is signalled), signals it and
  // waits for the relay program to consume it. The wait ends early when stop is signalled,
  // after timeoutMs, or, with giveUpWhenUnarmed, when the notify window is gone (the relay
  // ended); the record is then left unconsumed. signalledAt, when given, receives the
  // performance counter at the record-ready signal (for the benchmark).
  Result Deliver(const std::function<bool(uint8_t* block)>& fill, HANDLE stop, DWORD timeoutMs,
                 bool giveUpWhenUnarmed = false, int64_t* signalledAt = nullptr);
  Result Deliver(const proto::HookRecordSpec& record, HANDLE stop, DWORD timeoutMs,
                 bool giveUpWhenUnarmed = false, int64_t* signalledAt = nullptr);

 private:
  // The hook library's own word of the block (the relay program never uses it): kAbandoned
  // while a record was given up before the relay consumed it.
  static constexpr uint32_t kAbandonedField = proto::kHookUnused;
  static constexpr uint32_t kAbandoned = 1;
  // The wait for the consumed signal looks at the notify window every slice; with a stop
  // handle, the first slice (which cannot see the stop) is shorter.
  static constexpr DWORD kWaitSliceMs = 200;
  static constexpr DWORD kFirstWaitMs = 20;

  HANDLE mapping_ = nullptr;
  uint8_t* view_ = nullptr;
  HANDLE writers_ = nullptr;
  HANDLE ready_ = nullptr;
  HANDLE consumed_ = nullptr;
};

}  // namespace peers
