/*
 * Pin keeps the peer and the agreed media type, and its connection calls take the owning filter's
 * lock. An output pin starts a connection and tries one type at a time through TryConnect.
 * TryConnect records the connection, has the receiver accept it through ReceiveConnection, then
 * negotiates an allocator over the receiver's IMemInputPin, and a failing step undoes both sides.
 * Input pins accept connections and take samples; a streaming mutex and the flushing and
 * end-of-stream flags decide which Receive calls reach OnReceive. Connect, ReceiveConnection and
 * Disconnect are refused unless the filter is stopped.
 */
#include "peers/dshow_base/pin.h"

#include <cstring>
#include <cwchar>
#include <new>

#include "peers/dshow_base/com_ptr.h"
#include "peers/dshow_base/enumerators.h"

namespace dsb {

// ---------------------------------------------------------------------------------------- Pin

Pin::Pin(Filter* filter, const wchar_t* name, PIN_DIRECTION direction)
    : filter_(filter), name_(name), direction_(direction) {}

Pin::~Pin() {
  // The peer reference taken in SetConnection is released here if the pin is destroyed while still
  // connected.
  if (peer_) peer_->Release();
}

STDMETHODIMP Pin::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (iid == IID_IUnknown || iid == IID_IPin) {
    *out = static_cast<IPin*>(this);
    AddRef();
    return S_OK;
  }
  // Derived pins add interfaces by overriding QueryExtra; the base answers E_NOINTERFACE with *out
  // cleared.
  return QueryExtra(iid, out);
}

HRESULT Pin::QueryExtra(REFIID, void** out) {
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT Pin::GetMediaType(int, AM_MEDIA_TYPE*) { return VFW_S_NO_MORE_ITEMS; }

// AddRef comes before Release, so setting the same peer again does not free it.
void Pin::SetConnection(IPin* peer, const AM_MEDIA_TYPE& mt) {
  peer->AddRef();
  if (peer_) peer_->Release();
  peer_ = peer;
  mt_ = mt;
}

void Pin::ClearConnection() {
  if (peer_) peer_->Release();
  peer_ = nullptr;
  mt_.Clear();
}

STDMETHODIMP Pin::Disconnect() {
  AutoLock lock(filter_->Lock());
  if (!FilterStopped()) return VFW_E_NOT_STOPPED;
  if (!peer_) return S_FALSE;
  // BreakConnect runs first, so derived teardown still sees the peer and type before
  // ClearConnection drops them.
  BreakConnect();
  ClearConnection();
  return S_OK;
}

// When unconnected, *pin is set to null and VFW_E_NOT_CONNECTED is returned; otherwise the caller
// gets an AddRef'd peer.
STDMETHODIMP Pin::ConnectedTo(IPin** pin) {
  if (!pin) return E_POINTER;
  AutoLock lock(filter_->Lock());
  *pin = peer_;
  if (!peer_) return VFW_E_NOT_CONNECTED;
  peer_->AddRef();
  return S_OK;
}

STDMETHODIMP Pin::ConnectionMediaType(AM_MEDIA_TYPE* mt) {
  if (!mt) return E_POINTER;
  AutoLock lock(filter_->Lock());
  // When unconnected, the caller's structure is zeroed so it holds no pointers for the caller to
  // free.
  if (!peer_) {
    std::memset(mt, 0, sizeof *mt);
    return VFW_E_NOT_CONNECTED;
  }
  return CopyMediaType(*mt, mt_.Get());
}

STDMETHODIMP Pin::QueryPinInfo(PIN_INFO* info) {
  if (!info) return E_POINTER;
  // Zeroing first and copying at most MAX_PIN_NAME - 1 characters leaves achName terminated even
  // for a longer name; pFilter is AddRef'd for the caller to release.
  std::memset(info, 0, sizeof *info);
  info->pFilter = filter_;
  filter_->AddRef();
  info->dir = direction_;
  wcsncpy(info->achName, name_.c_str(), MAX_PIN_NAME - 1);
  return S_OK;
}

STDMETHODIMP Pin::QueryDirection(PIN_DIRECTION* direction) {
  if (!direction) return E_POINTER;
  *direction = direction_;
  return S_OK;
}

STDMETHODIMP Pin::QueryId(LPWSTR* id) {
  if (!id) return E_POINTER;
  // The name and its terminator go into task memory that the caller frees with CoTaskMemFree; the
  // name "In" is 3 characters, so 6 bytes.
  size_t bytes = (name_.size() + 1) * sizeof(wchar_t);
  *id = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
  if (!*id) return E_OUTOFMEMORY;
  std::memcpy(*id, name_.c_str(), bytes);
  return S_OK;
}

STDMETHODIMP Pin::QueryAccept(const AM_MEDIA_TYPE* mt) {
  if (!mt) return E_POINTER;
  // Any CheckMediaType result other than S_OK becomes S_FALSE, failures included.
  return CheckMediaType(*mt) == S_OK ? S_OK : S_FALSE;
}

STDMETHODIMP Pin::EnumMediaTypes(IEnumMediaTypes** types) {
  if (!types) return E_POINTER;
  *types = new (std::nothrow) MediaTypeEnumerator(this, 0);
  return *types ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP Pin::QueryInternalConnections(IPin**, ULONG*) { return E_NOTIMPL; }

STDMETHODIMP Pin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  segment_start_ = start;
  segment_stop_ = stop;
  segment_rate_ = rate;
  return S_OK;
}

// ---------------------------------------------------------------------------------- OutputPin

OutputPin::OutputPin(Filter* filter, const wchar_t* name) : Pin(filter, name, PINDIR_OUTPUT) {}

OutputPin::~OutputPin() {
  if (input_) input_->Release();
  if (allocator_) allocator_->Release();
}

STDMETHODIMP OutputPin::Connect(IPin* receiver, const AM_MEDIA_TYPE* mt) {
  if (!receiver) return E_POINTER;
  AutoLock lock(filter_->Lock());
  if (IsConnected()) return VFW_E_ALREADY_CONNECTED;
  if (!FilterStopped()) return VFW_E_NOT_STOPPED;
  // A receiver that cannot report its direction is still tried; only a reported direction other
  // than input is refused.
  PIN_DIRECTION direction;
  if (SUCCEEDED(receiver->QueryDirection(&direction)) && direction != PINDIR_INPUT)
    return VFW_E_INVALID_DIRECTION;

  // A fully specified type is the only one tried, and its failure is returned as it is.
  if (mt && IsFullySpecified(*mt)) return TryConnect(receiver, *mt);

  // Our own types first, then the receiver's, each filtered by the partial type given.
  for (int i = 0;; ++i) {
    // candidate lives for one iteration, so each type from GetMediaType is freed before the next
    // index is asked for.
    MediaType candidate;
    if (GetMediaType(i, &candidate.Get()) != S_OK) break;
    if (!MatchesPartial(candidate.Get(), mt)) continue;
    if (SUCCEEDED(TryConnect(receiver, candidate.Get()))) return S_OK;
  }
  ComPtr<IEnumMediaTypes> types;
  if (SUCCEEDED(receiver->EnumMediaTypes(types.Put())) && types) {
    AM_MEDIA_TYPE* theirs = nullptr;
    // Each offered type is freed with DeleteMediaType, accepted or not, before the loop is left on
    // success.
    while (types->Next(1, &theirs, nullptr) == S_OK && theirs) {
      bool ok = MatchesPartial(*theirs, mt) && CheckMediaType(*theirs) == S_OK &&
                SUCCEEDED(TryConnect(receiver, *theirs));
      DeleteMediaType(theirs);
      theirs = nullptr;
      if (ok) return S_OK;
    }
  }
  return VFW_E_NO_ACCEPTABLE_TYPES;
}

// The connection is recorded before ReceiveConnection, so a receiver that calls back into this pin
// finds it connected with the proposed type.
HRESULT OutputPin::TryConnect(IPin* receiver, const AM_MEDIA_TYPE& mt) {
  if (CheckMediaType(mt) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
  SetConnection(receiver, mt);
  HRESULT hr = SetMediaType(mt);
  if (SUCCEEDED(hr)) {
    hr = receiver->ReceiveConnection(this, &mt);
    if (SUCCEEDED(hr)) {
      hr = CompleteConnect(receiver);
      // The receiver had already accepted, so its side is undone too when allocator negotiation
      // fails.
      if (FAILED(hr)) receiver->Disconnect();
    }
  }
  if (FAILED(hr)) {
    // Failure at any step lands here and leaves this pin unconnected, holding no allocator and no
    // IMemInputPin.
    BreakConnect();
    ClearConnection();
  }
  return hr;
}

// Output pins only start connections, so the receiving role is refused.
STDMETHODIMP OutputPin::ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) { return E_UNEXPECTED; }

// A peer without IMemInputPin cannot take samples, so the connection fails with
// VFW_E_NO_TRANSPORT; the reference from QueryInterface is kept in input_ for Deliver.
HRESULT OutputPin::CompleteConnect(IPin* peer) {
  IMemInputPin* input = nullptr;
  if (FAILED(peer->QueryInterface(IID_IMemInputPin, reinterpret_cast<void**>(&input))) || !input)
    return VFW_E_NO_TRANSPORT;
  if (input_) input_->Release();
  input_ = input;
  return DecideAllocator(input);
}

HRESULT OutputPin::DecideAllocator(IMemInputPin* input) {
  ALLOCATOR_PROPERTIES request;
  std::memset(&request, 0, sizeof request);
  input->GetAllocatorRequirements(&request);  // optional: zeros when not answered
  // An alignment of 0 means the requirement went unanswered; it is raised to 1 so DecideBufferSize
  // never sees zero.
  if (request.cbAlign == 0) request.cbAlign = 1;

  // The downstream pin's allocator first, then the platform's memory allocator.
  ComPtr<IMemAllocator> allocator;
  HRESULT hr = input->GetAllocator(allocator.Put());
  if (SUCCEEDED(hr) && allocator) {
    hr = DecideBufferSize(allocator.Get(), &request);
    if (SUCCEEDED(hr)) hr = input->NotifyAllocator(allocator.Get(), FALSE);
  } else {
    hr = E_FAIL;
  }
  // Reached when the downstream pin offered no allocator, or DecideBufferSize or NotifyAllocator
  // failed on it. The same steps are then retried with a new platform memory allocator, and a
  // failure there fails the connection.
  if (FAILED(hr)) {
    hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER, IID_IMemAllocator,
                          allocator.PutVoid());
    if (FAILED(hr)) return hr;
    hr = DecideBufferSize(allocator.Get(), &request);
    if (SUCCEEDED(hr)) hr = input->NotifyAllocator(allocator.Get(), FALSE);
    if (FAILED(hr)) return hr;
  }
  if (allocator_) allocator_->Release();
  // The reference of whichever allocator was chosen moves into allocator_ with no further AddRef.
  allocator_ = allocator.Detach();
  return S_OK;
}

void OutputPin::BreakConnect() {
  if (allocator_) {
    // Decommit comes before Release, so a GetBuffer blocked on this allocator returns.
    allocator_->Decommit();
    allocator_->Release();
    allocator_ = nullptr;
  }
  if (input_) {
    input_->Release();
    input_ = nullptr;
  }
}

HRESULT OutputPin::Active() {
  if (!allocator_) return VFW_E_NO_ALLOCATOR;
  return allocator_->Commit();
}

HRESULT OutputPin::Inactive() {
  if (allocator_) allocator_->Decommit();
  return S_OK;
}

HRESULT OutputPin::GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start,
                                     REFERENCE_TIME* stop, DWORD flags) {
  if (!sample) return E_POINTER;
  *sample = nullptr;
  if (!allocator_) return VFW_E_NO_ALLOCATOR;
  return allocator_->GetBuffer(sample, start, stop, flags);
}

// Samples go through the peer's IMemInputPin, held since CompleteConnect, not through IPin.
HRESULT OutputPin::Deliver(IMediaSample* sample) {
  if (!input_) return VFW_E_NOT_CONNECTED;
  return input_->Receive(sample);
}

HRESULT OutputPin::DeliverEndOfStream() {
  // These forwarders read the peer without the filter lock and without an AddRef.
  IPin* peer = Peer();
  return peer ? peer->EndOfStream() : VFW_E_NOT_CONNECTED;
}

HRESULT OutputPin::DeliverBeginFlush() {
  IPin* peer = Peer();
  return peer ? peer->BeginFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT OutputPin::DeliverEndFlush() {
  IPin* peer = Peer();
  return peer ? peer->EndFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT OutputPin::DeliverNewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  IPin* peer = Peer();
  return peer ? peer->NewSegment(start, stop, rate) : VFW_E_NOT_CONNECTED;
}

// ----------------------------------------------------------------------------------- InputPin

InputPin::InputPin(Filter* filter, const wchar_t* name) : Pin(filter, name, PINDIR_INPUT) {}

InputPin::~InputPin() {
  if (allocator_) allocator_->Release();
}

// The static_cast yields the IMemInputPin base's own pointer, which differs from the IPin one.
HRESULT InputPin::QueryExtra(REFIID iid, void** out) {
  if (iid == IID_IMemInputPin) {
    *out = static_cast<IMemInputPin*>(this);
    AddRef();
    return S_OK;
  }
  return Pin::QueryExtra(iid, out);
}

STDMETHODIMP InputPin::Connect(IPin*, const AM_MEDIA_TYPE*) {
  // Connections are made from the output side.
  return E_UNEXPECTED;
}

STDMETHODIMP InputPin::ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* mt) {
  if (!connector || !mt) return E_POINTER;
  AutoLock lock(filter_->Lock());
  if (IsConnected()) return VFW_E_ALREADY_CONNECTED;
  if (!FilterStopped()) return VFW_E_NOT_STOPPED;
  PIN_DIRECTION direction;
  // Unlike Connect, a connector that cannot report its direction is refused.
  if (FAILED(connector->QueryDirection(&direction)) || direction != PINDIR_OUTPUT)
    return VFW_E_INVALID_DIRECTION;
  // The type is checked before anything is recorded, so a refusal leaves nothing to undo.
  if (CheckMediaType(*mt) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
  SetConnection(connector, *mt);
  HRESULT hr = SetMediaType(*mt);
  if (SUCCEEDED(hr)) hr = CompleteConnect(connector);
  if (FAILED(hr)) {
    BreakConnect();
    ClearConnection();
  }
  return hr;
}

void InputPin::BreakConnect() {
  if (allocator_) {
    allocator_->Release();
    allocator_ = nullptr;
  }
}

// A platform memory allocator is created on the first request and kept; each caller gets its own
// AddRef'd reference to that same one.
STDMETHODIMP InputPin::GetAllocator(IMemAllocator** allocator) {
  if (!allocator) return E_POINTER;
  AutoLock lock(filter_->Lock());
  if (!allocator_) {
    HRESULT hr = CoCreateInstance(CLSID_MemoryAllocator, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IMemAllocator, reinterpret_cast<void**>(&allocator_));
    // allocator_ is reset so that the next call tries again.
    if (FAILED(hr)) {
      allocator_ = nullptr;
      *allocator = nullptr;
      return hr;
    }
  }
  allocator_->AddRef();
  *allocator = allocator_;
  return S_OK;
}

// The upstream pin's choice replaces any allocator held, including one made by GetAllocator;
// AddRef comes first in case it is the same object.
STDMETHODIMP InputPin::NotifyAllocator(IMemAllocator* allocator, BOOL read_only) {
  if (!allocator) return E_POINTER;
  AutoLock lock(filter_->Lock());
  allocator->AddRef();
  if (allocator_) allocator_->Release();
  allocator_ = allocator;
  read_only_ = read_only != FALSE;
  return S_OK;
}

STDMETHODIMP InputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* props) {
  if (!props) return E_POINTER;
  return AllocatorRequirements(props);
}

// Holding the streaming lock lets Inactive wait for this call. The checks run in order: stopped
// gives VFW_E_WRONG_STATE, flushing drops the sample with S_FALSE, and after end of stream the
// result is VFW_E_SAMPLE_REJECTED_EOS.
STDMETHODIMP InputPin::Receive(IMediaSample* sample) {
  if (!sample) return E_POINTER;
  std::lock_guard<std::mutex> streaming(streaming_);
  if (FilterStopped()) return VFW_E_WRONG_STATE;
  if (flushing_) return S_FALSE;
  if (end_of_stream_) return VFW_E_SAMPLE_REJECTED_EOS;
  return OnReceive(sample);
}

// Stops at the first result other than S_OK and returns it, with *processed counting the accepted
// samples. With count 3 and S_FALSE for the second sample, *processed is 1; count 0 gives S_OK.
STDMETHODIMP InputPin::ReceiveMultiple(IMediaSample** samples, long count, long* processed) {
  if (!samples || !processed) return E_POINTER;
  *processed = 0;
  HRESULT hr = S_OK;
  while (*processed < count) {
    hr = Receive(samples[*processed]);
    if (hr != S_OK) break;
    ++*processed;
  }
  return hr;
}

// Flushing is checked before stopped here, the reverse of Receive; end_of_stream_ is set before
// the hook runs, so later samples are refused.
STDMETHODIMP InputPin::EndOfStream() {
  std::lock_guard<std::mutex> streaming(streaming_);
  if (flushing_) return S_FALSE;
  if (FilterStopped()) return VFW_E_WRONG_STATE;
  end_of_stream_ = true;
  return OnEndOfStream();
}

STDMETHODIMP InputPin::BeginFlush() {
  // Not under the streaming lock: flushing must release a Receive that is blocked.
  flushing_ = true;
  return OnBeginFlush();
}

// end_of_stream_ is cleared under the lock and flushing_ only after OnEndFlush, so samples are
// dropped until the pin is ready again.
STDMETHODIMP InputPin::EndFlush() {
  HRESULT hr;
  {
    std::lock_guard<std::mutex> streaming(streaming_);
    end_of_stream_ = false;
    hr = OnEndFlush();
  }
  flushing_ = false;
  return hr;
}

STDMETHODIMP InputPin::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
  Pin::NewSegment(start, stop, rate);
  return OnNewSegment(start, stop, rate);
}

// Each run starts with neither flag set.
HRESULT InputPin::Active() {
  end_of_stream_ = false;
  flushing_ = false;
  return S_OK;
}

HRESULT InputPin::Inactive() {
  // The filter is already marked stopped: wait for a Receive in progress to finish.
  std::lock_guard<std::mutex> streaming(streaming_);
  end_of_stream_ = false;
  flushing_ = false;
  // Decommits the allocator this pin holds, whichever side supplied it.
  if (allocator_) allocator_->Decommit();
  return S_OK;
}

}  // namespace dsb
