/*
 * Implements the base filter's COM identity, state changes and stream clock. Stop, Pause and Run
 * change state_ under lock_ and call each pin's Active, Inactive, Pausing or Running in a fixed
 * order around the derived On* hooks. Run from stopped goes through Pause while already holding
 * lock_, which the recursive CritSec allows. The clock, the Run start time and the
 * performance-counter snapshot live under clock_lock_, so streaming threads can call StreamTime
 * without lock_. EnumPins hands out PinEnumerator objects over this filter.
 */
#include "peers/dshow_base/filter.h"

#include <cstring>
#include <cwchar>

#include "peers/dshow_base/duration_figure.h"
#include "peers/dshow_base/enumerators.h"
#include "peers/dshow_base/module.h"
#include "peers/dshow_base/pin.h"

namespace dsb {

// A null name becomes the empty string.
Filter::Filter(const CLSID& clsid, const wchar_t* name) : clsid_(clsid), name_(name ? name : L"") {
  ObjectCreated();
}

Filter::~Filter() {
  // The reference taken in SetSyncSource is dropped here; graph_ was never counted, so it is not
  // released.
  if (clock_) clock_->Release();
  ObjectDestroyed();
}

STDMETHODIMP Filter::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // All four interfaces share the IBaseFilter pointer, since IBaseFilter derives from IMediaFilter
  // and IMediaFilter from IPersist.
  if (iid == IID_IUnknown || iid == IID_IPersist || iid == IID_IMediaFilter ||
      iid == IID_IBaseFilter) {
    *out = static_cast<IBaseFilter*>(this);
    AddRef();
    return S_OK;
  }
  return QueryExtra(iid, out);
}

HRESULT Filter::QueryExtra(REFIID, void** out) {
  *out = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) Filter::AddRef() { return ++ref_; }

STDMETHODIMP_(ULONG) Filter::Release() {
  ULONG n = --ref_;
  if (n == 0) delete this;
  return n;
}

STDMETHODIMP Filter::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = clsid_;
  return S_OK;
}

HRESULT Filter::DeactivatePins() {
  HRESULT result = S_OK;
  // Outputs first: decommitting their allocators releases producers blocked on buffers, so
  // an input pin's in-flight Receive can finish before the input waits for it.
  for (int pass = 0; pass < 2; ++pass) {
    PIN_DIRECTION want = pass == 0 ? PINDIR_OUTPUT : PINDIR_INPUT;
    // Every pin of the direction is visited, connected or not, even after a failure; only the
    // first failure is returned.
    for (int i = 0; i < PinCount(); ++i) {
      Pin* pin = PinAt(i);
      if (pin && pin->Direction() == want) {
        HRESULT hr = pin->Inactive();
        if (FAILED(hr) && SUCCEEDED(result)) result = hr;
      }
    }
  }
  return result;
}

STDMETHODIMP Filter::Stop() {
  AutoLock lock(lock_);
  // From Paused or Running, the state is set first. OnStreamStop runs even when a pin's Inactive
  // failed, and that error is returned afterwards.
  if (state_ == State_Stopped) return S_OK;
  state_ = State_Stopped;
  HRESULT hr = DeactivatePins();
  OnStreamStop();
  return hr;
}

STDMETHODIMP Filter::Pause() {
  AutoLock lock(lock_);
  if (state_ == State_Stopped) {
    for (int i = 0; i < PinCount(); ++i) {
      Pin* pin = PinAt(i);
      // Only connected pins are activated. On a failure every pin gets Inactive and the filter
      // stays stopped.
      if (!pin || !pin->IsConnected()) continue;
      HRESULT hr = pin->Active();
      if (FAILED(hr)) {
        DeactivatePins();
        return hr;
      }
    }
    // Paused before the hook, so that threads it starts see a streaming filter.
    state_ = State_Paused;
    HRESULT hr = OnStreamStart();
    if (FAILED(hr)) {
      // A failed hook returns the filter to stopped and undoes the pins.
      state_ = State_Stopped;
      DeactivatePins();
      return hr;
    }
  } else if (state_ == State_Running) {
    // Where a live source's stream ends, for comparing the ends of a recording's streams.
    REFERENCE_TIME at = 0;
    // This read must come while state_ is still Running, or StreamTime returns false; -1 records a
    // failed clock read.
    paused_at_ = StreamTime(&at) ? at : -1;
    const bool report = IsLive() && paused_at_ >= 0;
    const int64_t began = NowMicroseconds();
    state_ = State_Paused;
    OnPause();
    // Graphs pause every filter before stopping any; pins finish what is in flight now.
    for (int i = 0; i < PinCount(); ++i)
      if (Pin* pin = PinAt(i)) pin->Pausing();
    if (report)
      DebugLog(L"%ls: paused at %.3f s of the stream, in %.0f ms", name_.c_str(), at / 1e7,
               (NowMicroseconds() - began) / 1000.0);
  }
  // A Pause from Paused changes nothing and returns the same code.
  return IsLive() ? VFW_S_CANT_CUE : S_OK;
}

STDMETHODIMP Filter::Run(REFERENCE_TIME start) {
  AutoLock lock(lock_);
  if (state_ == State_Running) return S_OK;
  if (state_ == State_Stopped) {
    // The nested Pause takes lock_ again on this thread. If it fails, Run fails and the filter
    // stays stopped.
    HRESULT hr = Pause();
    if (FAILED(hr)) return hr;
  }
  {
    // The start time and the counter snapshot are set together so StreamTime never pairs one Run's
    // start with another's counter.
    AutoLock clock_lock(clock_lock_);
    start_ = start;
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    run_counter_ = counter.QuadPart;
  }
  state_ = State_Running;
  for (int i = 0; i < PinCount(); ++i)
    if (Pin* pin = PinAt(i)) pin->Running();
  HRESULT hr = OnRun(start);
  if (FAILED(hr)) {
    // OnRun failing drops the state back to Paused; the pins' Pausing is not called.
    state_ = State_Paused;
    return hr;
  }
  return S_OK;
}

STDMETHODIMP Filter::GetState(DWORD, FILTER_STATE* state) {
  if (!state) return E_POINTER;
  // The state is read once, so the state and the code returned agree. The timeout is ignored and
  // no lock is taken.
  FILTER_STATE s = state_;
  *state = s;
  return (s == State_Paused && IsLive()) ? VFW_S_CANT_CUE : S_OK;
}

STDMETHODIMP Filter::SetSyncSource(IReferenceClock* clock) {
  AutoLock lock(clock_lock_);
  // AddRef comes before Release, so setting the same clock again cannot free it.
  if (clock) clock->AddRef();
  if (clock_) clock_->Release();
  clock_ = clock;
  return S_OK;
}

STDMETHODIMP Filter::GetSyncSource(IReferenceClock** clock) {
  if (!clock) return E_POINTER;
  AutoLock lock(clock_lock_);
  *clock = clock_;
  if (clock_) clock_->AddRef();
  return S_OK;
}

bool Filter::StreamTime(REFERENCE_TIME* now) {
  if (state_ != State_Running) return false;
  AutoLock lock(clock_lock_);
  if (clock_) {
    REFERENCE_TIME t = 0;
    if (FAILED(clock_->GetTime(&t))) return false;
    *now = t - start_;
    return true;
  }
  LARGE_INTEGER counter, frequency;
  QueryPerformanceCounter(&counter);
  QueryPerformanceFrequency(&frequency);
  LONGLONG ticks = counter.QuadPart - run_counter_;
  // Split to keep ticks * 10^7 from overflowing.
  *now = (ticks / frequency.QuadPart) * 10000000 +
         (ticks % frequency.QuadPart) * 10000000 / frequency.QuadPart;
  return true;
}

HRESULT Filter::NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2) {
  IFilterGraph* graph = graph_;
  if (!graph) return S_FALSE;
  IMediaEventSink* sink = nullptr;
  // The event sink is queried on each call and released after Notify.
  HRESULT hr = graph->QueryInterface(IID_IMediaEventSink, reinterpret_cast<void**>(&sink));
  if (FAILED(hr)) return hr;
  // EC_COMPLETE names the renderer that finished.
  if (code == EC_COMPLETE && param2 == 0)
    param2 = reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this));
  hr = sink->Notify(code, param1, param2);
  sink->Release();
  return hr;
}

STDMETHODIMP Filter::EnumPins(IEnumPins** pins) {
  if (!pins) return E_POINTER;
  *pins = new (std::nothrow) PinEnumerator(this, 0);
  return *pins ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP Filter::FindPin(LPCWSTR id, IPin** pin) {
  if (!id || !pin) return E_POINTER;
  AutoLock lock(lock_);
  *pin = nullptr;
  for (int i = 0; i < PinCount(); ++i) {
    Pin* p = PinAt(i);
    // The first pin whose name equals id exactly wins, and it is returned AddRef'd.
    if (p && p->Name() == id) {
      p->AddRef();
      *pin = p;
      return S_OK;
    }
  }
  return VFW_E_NOT_FOUND;
}

STDMETHODIMP Filter::QueryFilterInfo(FILTER_INFO* info) {
  if (!info) return E_POINTER;
  AutoLock lock(lock_);
  std::memset(info, 0, sizeof *info);
  // The memset plus a copy of at most MAX_FILTER_NAME - 1 characters keeps the name terminated;
  // longer names are cut.
  wcsncpy(info->achName, name_.c_str(), MAX_FILTER_NAME - 1);
  info->pGraph = graph_;
  // pGraph is AddRef'd for the caller, although the filter itself holds no count on it.
  if (info->pGraph) info->pGraph->AddRef();
  return S_OK;
}

STDMETHODIMP Filter::JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) {
  AutoLock lock(lock_);
  // A null graph means the filter left the graph. A null name keeps the current one.
  graph_ = graph;
  if (name) name_ = name;
  return S_OK;
}

STDMETHODIMP Filter::QueryVendorInfo(LPWSTR* info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

}  // namespace dsb
