/*
 * Moves samples and stream events from producers to an output pin's peer through a bounded deque
 * served by one thread. Each queued sample holds a reference taken in Enqueue and dropped after
 * delivery in Run or when ClearLocked discards it. One mutex and one condition variable guard the
 * deque and the running, accepting, busy and epoch flags; Flush and Drain wait on busy_ for an
 * in-flight delivery to end.
 */
#include "peers/dshow_base/delivery_queue.h"

#include <chrono>

#include "peers/dshow_base/pin.h"

namespace dsb {

DeliveryQueue::DeliveryQueue(OutputPin* pin, size_t capacity)
    : pin_(pin), capacity_(capacity ? capacity : 1) {}

DeliveryQueue::~DeliveryQueue() { Stop(); }

HRESULT DeliveryQueue::Start() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (running_) return S_OK;
  running_ = true;
  accepting_ = true;
  delivered_ = 0;
  refused_ = 0;
  last_error_ = S_OK;
  receive_time_.Reset();
  most_pending_ = 0;
  try {
    thread_ = std::thread(&DeliveryQueue::Run, this);
  } catch (...) {
    running_ = false;
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

void DeliveryQueue::Stop() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // Returns early only when no thread was started or it has been joined already.
    if (!running_ && !thread_.joinable()) return;
    running_ = false;
    ClearLocked();
    // Bumping the epoch wakes PushWait callers so they return false instead of waiting for room.
    ++flush_epoch_;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void DeliveryQueue::ClearLocked() {
  for (Item& item : items_)
    if (item.sample) item.sample->Release();
  items_.clear();
}

void DeliveryQueue::Enqueue(const Item& item, std::unique_lock<std::mutex>&) {
  if (item.sample) item.sample->AddRef();
  items_.push_back(item);
  if (items_.size() > most_pending_) most_pending_ = items_.size();
  changed_.notify_all();
}

void DeliveryQueue::SetAccepting(bool accepting) {
  std::unique_lock<std::mutex> lock(mutex_);
  accepting_ = accepting;
  if (!accepting) ++flush_epoch_;  // producers waiting for room give up
  changed_.notify_all();
}

bool DeliveryQueue::Push(IMediaSample* sample) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!running_ || !accepting_ || items_.size() >= capacity_) return false;
  Enqueue({Item::kSample, sample, 0, 0, 0.0}, lock);
  return true;
}

bool DeliveryQueue::PushWait(IMediaSample* sample) {
  std::unique_lock<std::mutex> lock(mutex_);
  unsigned epoch = flush_epoch_;
  changed_.wait(lock, [&] {
    return !running_ || epoch != flush_epoch_ || items_.size() < capacity_;
  });
  // Room alone is not enough: a stop, a flush or not accepting during the wait refuses the sample.
  if (!running_ || !accepting_ || epoch != flush_epoch_) return false;
  Enqueue({Item::kSample, sample, 0, 0, 0.0}, lock);
  return true;
}

void DeliveryQueue::PushEndOfStream() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (running_) Enqueue({Item::kEndOfStream, nullptr, 0, 0, 0.0}, lock);
}

void DeliveryQueue::PushNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (running_) Enqueue({Item::kNewSegment, nullptr, start, stop, rate}, lock);
}

void DeliveryQueue::Flush() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    ClearLocked();
    ++flush_epoch_;
    changed_.notify_all();
  }
  // BeginFlush makes a Receive blocked downstream return; then wait for the thread to be idle.
  pin_->DeliverBeginFlush();
  {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return !busy_; });
    // Cleared again to drop anything queued while the flush was going downstream.
    ClearLocked();
  }
  pin_->DeliverEndFlush();
}

size_t DeliveryQueue::Drain(DWORD timeout_ms) {
  std::unique_lock<std::mutex> lock(mutex_);
  size_t discarded = 0;
  if (!changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                         [&] { return items_.empty() && !busy_; })) {
    for (const Item& item : items_)
      if (item.kind == Item::kSample) ++discarded;
    ClearLocked();
    ++flush_epoch_;
    changed_.notify_all();
    // Waits for an item already being delivered, so the caller gets an idle queue.
    changed_.wait(lock, [&] { return !busy_; });
  }
  return discarded;
}

size_t DeliveryQueue::Pending() {
  std::unique_lock<std::mutex> lock(mutex_);
  return items_.size();
}

void DeliveryQueue::Run() {
  // Downstream pins are free-threaded; the thread still joins the multithreaded apartment
  // for filters that create COM objects while receiving.
  HRESULT co = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (priority_ != THREAD_PRIORITY_NORMAL) ::SetThreadPriority(GetCurrentThread(), priority_);
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !running_ || !items_.empty(); });
    if (!running_) break;
    Item item = items_.front();
    items_.pop_front();
    busy_ = true;
    changed_.notify_all();  // room for a waiting producer
    // The lock is released for the delivery, so producers can queue while the peer receives.
    lock.unlock();

    HRESULT hr = S_OK;
    switch (item.kind) {
      case Item::kSample: {
        const int64_t began = NowMicroseconds();
        hr = pin_->Deliver(item.sample);
        receive_time_.Add(NowMicroseconds() - began);
        item.sample->Release();
        // S_FALSE counts as refused but, not being a failure, leaves LastError unchanged.
        if (hr == S_OK) {
          ++delivered_;
        } else {
          ++refused_;
          if (FAILED(hr)) last_error_ = hr;
        }
        break;
      }
      case Item::kEndOfStream:
        pin_->DeliverEndOfStream();
        break;
      case Item::kNewSegment:
        pin_->DeliverNewSegment(item.start, item.stop, item.rate);
        break;
    }

    lock.lock();
    busy_ = false;
    changed_.notify_all();
  }
  // Clearing busy_ on exit wakes any Flush or Drain waiting for the thread to go idle.
  busy_ = false;
  changed_.notify_all();
  lock.unlock();
  if (SUCCEEDED(co)) CoUninitialize();
}

}  // namespace dsb
