// An output pin that produces on a thread of its own while the filter streams, and hands its
// samples to a DeliveryQueue. Derived pins implement Produce().
#pragma once
#include <atomic>
#include <cstdint>
#include <thread>

#include "peers/dshow_base/delivery_queue.h"
#include "peers/dshow_base/pin.h"

namespace dsb {

class SourcePin : public OutputPin {
 public:
  SourcePin(Filter* filter, const wchar_t* name, size_t queue_capacity);
  ~SourcePin() override;

  // Commit the allocator, start the queue and the producer thread (stopped -> paused).
  HRESULT Active() override;
  // Signal the producer, decommit (releasing a producer blocked on a buffer), join, stop the
  // queue (-> stopped).
  HRESULT Inactive() override;
  // running -> paused: refuses new samples, delivers what is queued (waiting up to
  // kPauseDrainMs, then discarding the rest) and returns with no delivery in progress.
  // Wine's AVI Mux does not guard Receive against its own Stop, which follows the pause.
  void Pausing() override;
  void Running() override;
  static constexpr DWORD kPauseDrainMs = 2000;

 protected:
  // Called repeatedly on the producer thread. S_OK: call again. S_FALSE: the stream ended
  // (end of stream is delivered after the queued samples). A failure ends the stream and
  // reports EC_ERRORABORT to the graph. Must return soon after StopEvent() is signalled.
  virtual HRESULT Produce() = 0;
  virtual void OnThreadStart() {}
  virtual void OnThreadStop() {}

  // Manual-reset event, signalled when the thread is to end.
  HANDLE StopEvent() const { return stop_event_; }
  // Waits up to ms; true when the thread is to end.
  bool WaitForStop(DWORD ms) const { return WaitForSingleObject(stop_event_, ms) == WAIT_OBJECT_0; }
  DeliveryQueue& Queue() { return queue_; }
  // Samples discarded by pausing (producers may add them to their dropped count).
  uint64_t DiscardedByPause() const { return discarded_by_pause_; }

 private:
  void ThreadMain();

  DeliveryQueue queue_;
  std::atomic<uint64_t> discarded_by_pause_{0};
  HANDLE stop_event_;
  std::thread thread_;
};

}  // namespace dsb
