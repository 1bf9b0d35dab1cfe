/*
 * Implements IEnumPins over a filter's pins and IEnumMediaTypes over a pin's types. Each
 * enumerator holds a reference on its source and a position, and remembers the source's version
 * when created or reset. If the filter's pin version or the pin's media-type version has changed
 * since then, Next and Skip return VFW_E_ENUM_OUT_OF_SYNC until Reset. Pin walks run under the
 * filter's lock; media types are fetched one index at a time from GetMediaType.
 */
#include "peers/dshow_base/enumerators.h"

#include <new>

#include "peers/dshow_base/filter.h"
#include "peers/dshow_base/media_type.h"
#include "peers/dshow_base/module.h"
#include "peers/dshow_base/pin.h"

namespace dsb {

PinEnumerator::PinEnumerator(Filter* filter, ULONG position)
    : filter_(filter), position_(position), version_(filter->PinVersion()) {
  filter_->AddRef();
  ObjectCreated();
}

PinEnumerator::~PinEnumerator() {
  filter_->Release();
  ObjectDestroyed();
}

STDMETHODIMP PinEnumerator::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IEnumPins) {
    *out = static_cast<IEnumPins*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) PinEnumerator::AddRef() { return ++ref_; }

STDMETHODIMP_(ULONG) PinEnumerator::Release() {
  ULONG n = --ref_;
  if (n == 0) delete this;
  return n;
}

STDMETHODIMP PinEnumerator::Next(ULONG count, IPin** pins, ULONG* fetched) {
  // A null fetched is allowed only when one pin is asked for.
  if (!pins || (count > 1 && !fetched)) return E_POINTER;
  AutoLock lock(filter_->Lock());
  if (version_ != filter_->PinVersion()) return VFW_E_ENUM_OUT_OF_SYNC;
  ULONG n = 0;
  while (n < count && position_ < static_cast<ULONG>(filter_->PinCount())) {
    Pin* pin = filter_->PinAt(static_cast<int>(position_++));
    // A missing pin slot is passed over but still advances the position.
    if (!pin) continue;
    pin->AddRef();
    pins[n++] = pin;
  }
  if (fetched) *fetched = n;
  // Example: with three pins at position 2, Next(2) hands out one pin, sets fetched to 1 and
  // returns S_FALSE.
  return n == count ? S_OK : S_FALSE;
}

STDMETHODIMP PinEnumerator::Skip(ULONG count) {
  AutoLock lock(filter_->Lock());
  if (version_ != filter_->PinVersion()) return VFW_E_ENUM_OUT_OF_SYNC;
  ULONG total = static_cast<ULONG>(filter_->PinCount());
  // Skipping past the end clamps: at position 2 of 3, Skip(5) leaves position 3 and returns
  // S_FALSE.
  if (position_ + count > total) {
    position_ = total;
    return S_FALSE;
  }
  position_ += count;
  return S_OK;
}

STDMETHODIMP PinEnumerator::Reset() {
  AutoLock lock(filter_->Lock());
  position_ = 0;
  version_ = filter_->PinVersion();
  return S_OK;
}

STDMETHODIMP PinEnumerator::Clone(IEnumPins** clone) {
  if (!clone) return E_POINTER;
  auto* copy = new (std::nothrow) PinEnumerator(filter_, position_);
  if (!copy) return E_OUTOFMEMORY;
  copy->version_ = version_;
  *clone = copy;
  return S_OK;
}

MediaTypeEnumerator::MediaTypeEnumerator(Pin* pin, ULONG position)
    : pin_(pin), position_(position), version_(pin->MediaTypeVersion()) {
  pin_->AddRef();
  ObjectCreated();
}

MediaTypeEnumerator::~MediaTypeEnumerator() {
  pin_->Release();
  ObjectDestroyed();
}

STDMETHODIMP MediaTypeEnumerator::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IEnumMediaTypes) {
    *out = static_cast<IEnumMediaTypes*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) MediaTypeEnumerator::AddRef() { return ++ref_; }

STDMETHODIMP_(ULONG) MediaTypeEnumerator::Release() {
  ULONG n = --ref_;
  if (n == 0) delete this;
  return n;
}

STDMETHODIMP MediaTypeEnumerator::Next(ULONG count, AM_MEDIA_TYPE** types, ULONG* fetched) {
  if (!types || (count > 1 && !fetched)) return E_POINTER;
  if (version_ != pin_->MediaTypeVersion()) return VFW_E_ENUM_OUT_OF_SYNC;
  ULONG n = 0;
  while (n < count) {
    MediaType mt;
    // The list ends at the first index for which GetMediaType does not return S_OK.
    if (pin_->GetMediaType(static_cast<int>(position_), &mt.Get()) != S_OK) break;
    ++position_;
    AM_MEDIA_TYPE* copy = CreateMediaType(mt.Get());
    if (!copy) {
      // On a failed copy the types already handed out are freed, so the caller receives none.
      for (ULONG i = 0; i < n; ++i) DeleteMediaType(types[i]);
      if (fetched) *fetched = 0;
      return E_OUTOFMEMORY;
    }
    types[n++] = copy;
  }
  if (fetched) *fetched = n;
  return n == count ? S_OK : S_FALSE;
}

STDMETHODIMP MediaTypeEnumerator::Skip(ULONG count) {
  if (version_ != pin_->MediaTypeVersion()) return VFW_E_ENUM_OUT_OF_SYNC;
  // The number of types is not known ahead, so each skipped index is fetched to check that it
  // exists.
  while (count--) {
    MediaType mt;
    if (pin_->GetMediaType(static_cast<int>(position_), &mt.Get()) != S_OK) return S_FALSE;
    ++position_;
  }
  return S_OK;
}

STDMETHODIMP MediaTypeEnumerator::Reset() {
  position_ = 0;
  version_ = pin_->MediaTypeVersion();
  return S_OK;
}

STDMETHODIMP MediaTypeEnumerator::Clone(IEnumMediaTypes** clone) {
  if (!clone) return E_POINTER;
  auto* copy = new (std::nothrow) MediaTypeEnumerator(pin_, position_);
  if (!copy) return E_OUTOFMEMORY;
  copy->version_ = version_;
  *clone = copy;
  return S_OK;
}

}  // namespace dsb
