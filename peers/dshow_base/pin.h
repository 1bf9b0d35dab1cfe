// Pins: the common IPin part (connection state, media types), output pins (connection
// negotiation, allocator negotiation, delivery) and input pins (IMemInputPin, flushing,
// end of stream). Pins live inside their filter and share its reference count and lock.
#pragma once
#include <atomic>
#include <mutex>
#include <string>

#include "peers/dshow_base/dshow.h"
#include "peers/dshow_base/filter.h"
#include "peers/dshow_base/media_type.h"

namespace dsb {

class Pin : public IPin {
 public:
  Pin(Filter* filter, const wchar_t* name, PIN_DIRECTION direction);
  virtual ~Pin();
  Pin(const Pin&) = delete;
  Pin& operator=(const Pin&) = delete;

  // IUnknown: reference counting is the filter's.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override { return filter_->AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return filter_->Release(); }
  // IPin, the parts common to both directions.
  STDMETHODIMP Disconnect() override;
  STDMETHODIMP ConnectedTo(IPin** pin) override;
  STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* mt) override;
  STDMETHODIMP QueryPinInfo(PIN_INFO* info) override;
  STDMETHODIMP QueryDirection(PIN_DIRECTION* direction) override;
  STDMETHODIMP QueryId(LPWSTR* id) override;
  STDMETHODIMP QueryAccept(const AM_MEDIA_TYPE* mt) override;
  STDMETHODIMP EnumMediaTypes(IEnumMediaTypes** types) override;
  STDMETHODIMP QueryInternalConnections(IPin** pins, ULONG* count) override;
  STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

  // S_OK when this pin can use mt; anything else refuses it.
  virtual HRESULT CheckMediaType(const AM_MEDIA_TYPE& mt) = 0;
  // The pin's preferred types, from index 0: fill *mt (empty on entry; the caller frees it)
  // and return S_OK, or VFW_S_NO_MORE_ITEMS past the end.
  virtual HRESULT GetMediaType(int index, AM_MEDIA_TYPE* mt);
  // Changes when the list of preferred types changes.
  virtual int MediaTypeVersion() { return 1; }
  // Stream start and stop (called by the filter under its lock).
  virtual HRESULT Active() { return S_OK; }
  virtual HRESULT Inactive() { return S_OK; }
  // paused -> running, and running -> paused (under the filter lock). A pin that delivers
  // from a thread of its own returns from Pausing with nothing in flight downstream.
  virtual void Running() {}
  virtual void Pausing() {}

  Filter* Owner() const { return filter_; }
  const std::wstring& Name() const { return name_; }
  PIN_DIRECTION Direction() const { return direction_; }
  bool IsConnected() const { return peer_ != nullptr; }
  IPin* Peer() const { return peer_; }  // not AddRef'd
  const AM_MEDIA_TYPE& CurrentType() const { return mt_.Get(); }

 protected:
  // Extra interfaces of a derived pin: set *out (AddRef'd) and return S_OK.
  virtual HRESULT QueryExtra(REFIID iid, void** out);
  // The agreed type, before the peer is asked (output) or after the checks (input).
  virtual HRESULT SetMediaType(const AM_MEDIA_TYPE& /*mt*/) { return S_OK; }
  // The connection is made; a failure undoes it. Overrides call the base first.
  virtual HRESULT CompleteConnect(IPin* /*peer*/) { return S_OK; }
  // The connection is going away. Overrides call the base.
  virtual void BreakConnect() {}

  // Records the peer and type; undone by ClearConnection.
  void SetConnection(IPin* peer, const AM_MEDIA_TYPE& mt);
  void ClearConnection();
  bool FilterStopped() const { return filter_->State() == State_Stopped; }

  Filter* filter_;
  REFERENCE_TIME segment_start_ = 0;
  REFERENCE_TIME segment_stop_ = MAXLONGLONG;
  double segment_rate_ = 1.0;

 private:
  std::wstring name_;
  PIN_DIRECTION direction_;
  IPin* peer_ = nullptr;
  MediaType mt_;
};

class OutputPin : public Pin {
 public:
  OutputPin(Filter* filter, const wchar_t* name);
  ~OutputPin() override;

  STDMETHODIMP Connect(IPin* receiver, const AM_MEDIA_TYPE* mt) override;
  STDMETHODIMP ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) override;
  STDMETHODIMP EndOfStream() override { return E_UNEXPECTED; }
  STDMETHODIMP BeginFlush() override { return E_UNEXPECTED; }
  STDMETHODIMP EndFlush() override { return E_UNEXPECTED; }

  // Commit and decommit the allocator.
  HRESULT Active() override;
  HRESULT Inactive() override;

  // Buffers for delivery; flags as IMemAllocator::GetBuffer (AM_GBF_NOWAIT to not block).
  HRESULT GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop,
                            DWORD flags);
  HRESULT Deliver(IMediaSample* sample);
  HRESULT DeliverEndOfStream();
  HRESULT DeliverBeginFlush();
  HRESULT DeliverEndFlush();
  HRESULT DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate);
  IMemAllocator* Allocator() const { return allocator_; }

 protected:
  // Sets the buffer count and size on the allocator (SetProperties). request holds the
  // downstream pin's requirements (or zeros).
  virtual HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) = 0;
  HRESULT CompleteConnect(IPin* peer) override;
  void BreakConnect() override;

 private:
  HRESULT TryConnect(IPin* receiver, const AM_MEDIA_TYPE& mt);
  HRESULT DecideAllocator(IMemInputPin* input);

  IMemInputPin* input_ = nullptr;
  IMemAllocator* allocator_ = nullptr;
};

class InputPin : public Pin, public IMemInputPin {
 public:
  InputPin(Filter* filter, const wchar_t* name);
  ~InputPin() override;

  // IUnknown, shared by IPin and IMemInputPin.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override { return Pin::QueryInterface(iid, out); }
  STDMETHODIMP_(ULONG) AddRef() override { return Pin::AddRef(); }
  STDMETHODIMP_(ULONG) Release() override { return Pin::Release(); }
  // IPin
  STDMETHODIMP Connect(IPin* receiver, const AM_MEDIA_TYPE* mt) override;
  STDMETHODIMP ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) override;
  STDMETHODIMP EndOfStream() override;
  STDMETHODIMP BeginFlush() override;
  STDMETHODIMP EndFlush() override;
  STDMETHODIMP NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
  // IMemInputPin
  STDMETHODIMP GetAllocator(IMemAllocator** allocator) override;
  STDMETHODIMP NotifyAllocator(IMemAllocator* allocator, BOOL read_only) override;
  STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) override;
  STDMETHODIMP Receive(IMediaSample* sample) override;
  STDMETHODIMP ReceiveMultiple(IMediaSample** samples, long count, long* processed) override;
  STDMETHODIMP ReceiveCanBlock() override { return S_OK; }

  HRESULT Active() override;
  HRESULT Inactive() override;
  bool Flushing() const { return flushing_; }
  bool ReadOnlySamples() const { return read_only_; }

 protected:
  HRESULT QueryExtra(REFIID iid, void** out) override;
  void BreakConnect() override;
  // Streaming hooks. OnReceive runs under the pin's streaming lock, only while the filter is
  // not stopped, not flushing and before end of stream.
  virtual HRESULT OnReceive(IMediaSample* sample) = 0;
  virtual HRESULT OnEndOfStream() { return S_OK; }
  // OnBeginFlush must make any blocked OnReceive return.
  virtual HRESULT OnBeginFlush() { return S_OK; }
  virtual HRESULT OnEndFlush() { return S_OK; }
  virtual HRESULT OnNewSegment(REFERENCE_TIME, REFERENCE_TIME, double) { return S_OK; }
  // What GetAllocatorRequirements answers; E_NOTIMPL leaves it to the upstream pin.
  virtual HRESULT AllocatorRequirements(ALLOCATOR_PROPERTIES*) { return E_NOTIMPL; }

  std::mutex& StreamingLock() { return streaming_; }

 private:
  std::mutex streaming_;  // serialises Receive and EndOfStream against Inactive
  std::atomic<bool> flushing_{false};
  std::atomic<bool> end_of_stream_{false};
  IMemAllocator* allocator_ = nullptr;
  bool read_only_ = false;
};

}  // namespace dsb
