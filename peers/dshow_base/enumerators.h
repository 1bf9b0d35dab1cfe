// IEnumPins over a filter's pins and IEnumMediaTypes over a pin's preferred types.
#pragma once
#include <atomic>

#include "peers/dshow_base/dshow.h"

namespace dsb {

class Filter;
class Pin;

class PinEnumerator : public IEnumPins {
 public:
  PinEnumerator(Filter* filter, ULONG position);  // holds a reference to the filter
  virtual ~PinEnumerator();

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP Next(ULONG count, IPin** pins, ULONG* fetched) override;
  STDMETHODIMP Skip(ULONG count) override;
  STDMETHODIMP Reset() override;
  STDMETHODIMP Clone(IEnumPins** clone) override;

 private:
  std::atomic<ULONG> ref_{1};
  Filter* filter_;
  ULONG position_;
  int version_;
};

class MediaTypeEnumerator : public IEnumMediaTypes {
 public:
  MediaTypeEnumerator(Pin* pin, ULONG position);  // holds a reference to the pin
  virtual ~MediaTypeEnumerator();

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  STDMETHODIMP Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) override;
  STDMETHODIMP Skip(ULONG count) override;
  STDMETHODIMP Reset() override;
  STDMETHODIMP Clone(IEnumMediaTypes** clone) override;

 private:
  std::atomic<ULONG> ref_{1};
  Pin* pin_;
  ULONG position_;
  int version_;
};

}  // namespace dsb
