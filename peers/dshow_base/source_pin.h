// An output pin that produces on a thread of its own while the filter streams, and hands its
// samples to a DeliveryQueue. Derived pins implement Produce().
#pragma once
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

 private:
  void ThreadMain();

  DeliveryQueue queue_;
  HANDLE stop_event_;
  std::thread thread_;
};

}  // namespace dsb
