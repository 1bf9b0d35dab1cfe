#include "peers/common/hook_writer.h"

#include "protocol/names.h"

namespace peers {

void HookWriter::Close() {
  if (view_) UnmapViewOfFile(view_);
  for (HANDLE h : {mapping_, writers_, ready_, consumed_})
    if (h) CloseHandle(h);
  view_ = nullptr;
  mapping_ = writers_ = ready_ = consumed_ = nullptr;
}

bool HookWriter::Open() {
  Close();
  mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, proto::kHookBlockSize,
                                proto::kHookBlockNameW);
  if (mapping_)
    view_ = static_cast<uint8_t*>(MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, proto::kHookBlockSize));
  writers_ = CreateMutexW(nullptr, FALSE, proto::kHookWritersMutexW);
  ready_ = CreateEventW(nullptr, FALSE, FALSE, proto::kHookRecordReadyW);
  consumed_ = CreateEventW(nullptr, FALSE, FALSE, proto::kHookRecordConsumedW);
  if (!view_ || !writers_ || !ready_ || !consumed_) {
    Close();
    return false;
  }
  return true;
}

uint32_t HookWriter::Field(uint32_t offset) const {
  return view_ && offset + 4 <= proto::kHookBlockSize ? proto::Get32(view_ + offset) : 0;
}

void HookWriter::SetField(uint32_t offset, uint32_t value) {
  if (view_ && offset + 4 <= proto::kHookBlockSize) proto::Put32(view_ + offset, value);
}

HWND HookWriter::NotifyWindow() const {
  const uint32_t field = Field(proto::kHookNotifyWindow);
  HWND window = reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(field)));
  return window && IsWindow(window) ? window : nullptr;
}

HookWriter::Result HookWriter::Deliver(const std::function<bool(uint8_t*)>& fill, HANDLE stop, DWORD timeoutMs,
                                       bool giveUpWhenUnarmed, int64_t* signalledAt) {
  if (!view_) return Result::kFailed;
  HANDLE lock[2] = {writers_, stop};
  const DWORD locked = WaitForMultipleObjects(stop ? 2 : 1, lock, FALSE, timeoutMs);
  if (locked == WAIT_OBJECT_0 + 1) return Result::kStopped;
  if (locked == WAIT_TIMEOUT) return Result::kTimedOut;
  if (locked != WAIT_OBJECT_0 && locked != WAIT_ABANDONED_0) return Result::kFailed;
  Result result = Result::kFailed;
  if (fill(view_)) {
    // A consumed signal left over from a record some writer gave up on must not release this
    // one. Writers mark such a record in their own word of the block, so the common case costs
    // no extra wait.
    if (Field(kAbandonedField) == kAbandoned) {
      WaitForSingleObject(consumed_, 0);
      SetField(kAbandonedField, 0);
    }
    if (signalledAt) {
      LARGE_INTEGER now;
      QueryPerformanceCounter(&now);
      *signalledAt = now.QuadPart;
    }
    // Signal and first wait in one call: a record the relay handles at once costs one trip to
    // the system. The first wait is short when a stop may come, which it cannot see.
    const DWORD firstLimit = stop ? kFirstWaitMs : kWaitSliceMs;
    const DWORD start = GetTickCount();
    DWORD r = SignalObjectAndWait(ready_, consumed_, timeoutMs < firstLimit ? timeoutMs : firstLimit, FALSE);
    HANDLE waits[2] = {consumed_, stop};
    for (;;) {
      if (r == WAIT_OBJECT_0) {
        result = Result::kConsumed;
        break;
      }
      if (r == WAIT_OBJECT_0 + 1) {
        result = Result::kStopped;
        break;
      }
      if (r != WAIT_TIMEOUT) break;
      if (giveUpWhenUnarmed && !NotifyWindow()) {
        result = Result::kTimedOut;
        break;
      }
      const DWORD waited = GetTickCount() - start;
      if (waited >= timeoutMs) {
        result = Result::kTimedOut;
        break;
      }
      const DWORD slice = timeoutMs - waited < kWaitSliceMs ? timeoutMs - waited : kWaitSliceMs;
      r = WaitForMultipleObjects(stop ? 2 : 1, waits, FALSE, slice);
    }
    if (result != Result::kConsumed) SetField(kAbandonedField, kAbandoned);
  }
  ReleaseMutex(writers_);
  return result;
}

HookWriter::Result HookWriter::Deliver(const proto::HookRecordSpec& record, HANDLE stop, DWORD timeoutMs,
                                       bool giveUpWhenUnarmed, int64_t* signalledAt) {
  return Deliver([&](uint8_t* block) { return proto::WriteHookRecord(block, proto::kHookBlockSize, record); },
                 stop, timeoutMs, giveUpWhenUnarmed, signalledAt);
}

}  // namespace peers
