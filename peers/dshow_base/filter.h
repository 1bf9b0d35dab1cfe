// The filter: IBaseFilter (with IMediaFilter and IPersist), its state under one lock, the
// reference clock and the graph it joined. Derived filters own their pins and list them.
#pragma once
#include <atomic>
#include <string>

#include "peers/dshow_base/dshow.h"
#include "peers/dshow_base/lock.h"

namespace dsb {

class Pin;

class Filter : public IBaseFilter {
 public:
  Filter(const CLSID& clsid, const wchar_t* name);
  virtual ~Filter();
  Filter(const Filter&) = delete;
  Filter& operator=(const Filter&) = delete;

  // IUnknown: IUnknown, IPersist, IMediaFilter, IBaseFilter, then QueryExtra.
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  // IPersist
  STDMETHODIMP GetClassID(CLSID* clsid) override;
  // IMediaFilter
  STDMETHODIMP Stop() override;
  STDMETHODIMP Pause() override;
  STDMETHODIMP Run(REFERENCE_TIME start) override;
  STDMETHODIMP GetState(DWORD timeout_ms, FILTER_STATE* state) override;
  STDMETHODIMP SetSyncSource(IReferenceClock* clock) override;
  STDMETHODIMP GetSyncSource(IReferenceClock** clock) override;
  // IBaseFilter
  STDMETHODIMP EnumPins(IEnumPins** pins) override;
  STDMETHODIMP FindPin(LPCWSTR id, IPin** pin) override;
  STDMETHODIMP QueryFilterInfo(FILTER_INFO* info) override;
  STDMETHODIMP JoinFilterGraph(IFilterGraph* graph, LPCWSTR name) override;
  STDMETHODIMP QueryVendorInfo(LPWSTR* info) override;

  // The pins, in enumeration order. Called under the filter lock or while stopped.
  virtual int PinCount() = 0;
  virtual Pin* PinAt(int index) = 0;
  // Changes whenever pins are added or removed (enumerators then report out of sync).
  int PinVersion() const { return pin_version_; }
  void PinsChanged() { ++pin_version_; }

  CritSec& Lock() { return lock_; }
  // Safe from any thread without the lock.
  FILTER_STATE State() const { return state_; }
  // The stream time of a running graph: clock time minus the Run start time. Without a
  // graph clock, the time since Run by the performance counter. False while not running.
  bool StreamTime(REFERENCE_TIME* now);
  // Sends an event to the graph (EC_COMPLETE, EC_ERRORABORT, ...). S_FALSE outside a graph.
  HRESULT NotifyEvent(long code, LONG_PTR param1, LONG_PTR param2);
  const CLSID& ClassId() const { return clsid_; }
  // The graph the filter joined (not AddRef'd), or nullptr.
  IFilterGraph* Graph() const { return graph_; }

 protected:
  // Extra interfaces of a derived filter: set *out (AddRef'd) and return S_OK.
  virtual HRESULT QueryExtra(REFIID iid, void** out);
  // A live source: GetState reports VFW_S_CANT_CUE while paused.
  virtual bool IsLive() const { return false; }
  // Hooks, called under the filter lock:
  // stopped -> paused, after every pin's Active succeeded; a failure undoes the pins.
  virtual HRESULT OnStreamStart() { return S_OK; }
  // any -> stopped, after every pin's Inactive.
  virtual void OnStreamStop() {}
  // paused -> running (state already Running, after each pin's Running()), and
  // running -> paused (before each pin's Pausing()).
  virtual HRESULT OnRun(REFERENCE_TIME /*start*/) { return S_OK; }
  virtual void OnPause() {}
  // The stream time at which the filter last went from running to paused (-1 when unknown);
  // set before OnPause.
  REFERENCE_TIME PausedAt() const { return paused_at_; }

 private:
  HRESULT DeactivatePins();

  std::atomic<ULONG> ref_{1};
  CLSID clsid_;
  CritSec lock_;
  std::atomic<FILTER_STATE> state_{State_Stopped};
  std::atomic<int> pin_version_{1};
  std::wstring name_;
  std::atomic<IFilterGraph*> graph_{nullptr};  // not counted, as DirectShow requires

  // Guarded by clock_lock_, which streaming threads may take (they never take lock_).
  CritSec clock_lock_;
  IReferenceClock* clock_ = nullptr;
  REFERENCE_TIME start_ = 0;
  LONGLONG run_counter_ = 0;  // performance counter at Run, for graphs without a clock
  REFERENCE_TIME paused_at_ = -1;
};

// Forwards IUnknown of a class that adds interfaces to Filter (put it in the public part).
#define DSB_FILTER_UNKNOWN                                                   \
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {             \
    return ::dsb::Filter::QueryInterface(iid, out);                          \
  }                                                                          \
  STDMETHODIMP_(ULONG) AddRef() override { return ::dsb::Filter::AddRef(); } \
  STDMETHODIMP_(ULONG) Release() override { return ::dsb::Filter::Release(); }

}  // namespace dsb
