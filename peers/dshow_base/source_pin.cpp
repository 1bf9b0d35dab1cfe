/*
 * Runs a producer thread for an output pin while the filter streams. Active commits the allocator,
 * starts the queue, resets the stop event and starts ThreadMain, which calls Produce until it
 * returns anything but S_OK or a stop is signalled.
 */
#include "peers/dshow_base/source_pin.h"

#include "peers/dshow_base/module.h"

namespace dsb {

SourcePin::SourcePin(Filter* filter, const wchar_t* name, size_t queue_capacity)
    : OutputPin(filter, name),
      queue_(this, queue_capacity),
      stop_event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

SourcePin::~SourcePin() {
  if (thread_.joinable()) {
    SetEvent(stop_event_);
    thread_.join();
  }
  queue_.Stop();
  if (stop_event_) CloseHandle(stop_event_);
}

HRESULT SourcePin::Active() {
  if (!stop_event_) return E_OUTOFMEMORY;
  HRESULT hr = OutputPin::Active();
  if (FAILED(hr)) return hr;
  discarded_by_pause_ = 0;
  hr = queue_.Start();
  if (FAILED(hr)) return hr;
  // The event is reset after the queue starts and before the thread does, so the previous
  // Inactive's signal cannot end the new thread at once.
  ResetEvent(stop_event_);
  try {
    thread_ = std::thread(&SourcePin::ThreadMain, this);
  } catch (...) {
    queue_.Stop();
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

HRESULT SourcePin::Inactive() {
  SetEvent(stop_event_);
  OutputPin::Inactive();  // decommit: a GetBuffer in progress fails at once
  if (thread_.joinable()) thread_.join();
  queue_.Stop();
  return S_OK;
}

void SourcePin::Pausing() {
  queue_.SetAccepting(false);
  // The discard count adds up across the pauses of one run, and Active resets it.
  discarded_by_pause_ += queue_.Drain(kPauseDrainMs);
}

void SourcePin::Running() { queue_.SetAccepting(true); }

void SourcePin::ThreadMain() {
  HRESULT co = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  OnThreadStart();
  HRESULT hr = S_OK;
  while (!WaitForStop(0)) {
    hr = Produce();
    if (hr != S_OK) break;
  }
  if (hr == S_FALSE) {
    queue_.PushEndOfStream();
  } else if (FAILED(hr) && !WaitForStop(0)) {
    DebugLog(L"%ls: stream ended with error 0x%08lX", Name().c_str(), static_cast<unsigned long>(hr));
    filter_->NotifyEvent(EC_ERRORABORT, hr, 0);
  }
  OnThreadStop();
  if (SUCCEEDED(co)) CoUninitialize();
}

}  // namespace dsb
