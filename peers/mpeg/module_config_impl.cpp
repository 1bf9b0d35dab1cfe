/*
 * Implements IModuleConfig over a caller-owned ModuleParam table, holding values as doubles in two
 * vectors. pending_ receives what SetValue and SetDefState write, and committed_ holds what the
 * filter reads through Committed(). CommitChanges copies pending into committed and logs the
 * result, DeclineChanges copies back the other way, and SetFigure writes both for read-only
 * figures. mutex_ guards both vectors, since the interface may be called from an application
 * thread while streaming reads Committed().
 */
#include "peers/mpeg/module_config_impl.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "peers/dshow_base/module.h"

ModuleConfigImpl::ModuleConfigImpl(const wchar_t* owner, const ModuleParam* params, int count)
    : owner_(owner), params_(params), count_(count), pending_(count), committed_(count) {
  // Both vectors start at each default, so Committed() has an answer before any commit.
  for (int i = 0; i < count; ++i) pending_[i] = committed_[i] = params[i].initial;
}

bool ModuleConfigImpl::QueryModuleConfig(REFIID iid, void** out) {
  if (iid != IID_IModuleConfig) return false;
  *out = static_cast<IModuleConfig*>(this);
  AddRef();
  return true;
}

// Linear search by GUID value; returns -1 for a null or unknown id.
int ModuleConfigImpl::Find(const GUID* param) const {
  if (!param) return -1;
  for (int i = 0; i < count_; ++i)
    if (*params_[i].id == *param) return i;
  return -1;
}

STDMETHODIMP ModuleConfigImpl::SetValue(const GUID* param, const VARIANT* value) {
  if (!param || !value) return E_POINTER;
  const int i = Find(param);
  if (i < 0) return E_INVALIDARG;
  if (params_[i].read_only) return E_ACCESSDENIED;
  VARIANT number;
  VariantInit(&number);
  // Any integer or real type (and numeric text) is taken.
  HRESULT hr = VariantChangeType(&number, const_cast<VARIANT*>(value), 0, VT_R8);
  if (FAILED(hr)) return hr;
  const double v = number.dblVal;
  VariantClear(&number);
  // isfinite rejects NaN and infinities. For example, a bit rate of 500000 exceeds 384000 and is
  // refused without touching pending_.
  if (!std::isfinite(v) || v < params_[i].min || v > params_[i].max) return E_INVALIDARG;
  std::lock_guard<std::mutex> lock(mutex_);
  pending_[i] = v;
  return S_OK;
}

STDMETHODIMP ModuleConfigImpl::GetValue(const GUID* param, VARIANT* value) {
  if (!param || !value) return E_POINTER;
  const int i = Find(param);
  if (i < 0) return E_INVALIDARG;
  double v;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // GetValue reads pending_, so a value that was set reads back before it is committed.
    v = pending_[i];
  }
  VariantInit(value);
  value->vt = params_[i].type;
  switch (params_[i].type) {
    // Rounded to the nearest integer, so 224000.6 reports 224001. Any table type other than VT_UI4
    // or VT_R8 is reported as VT_I4.
    case VT_UI4: value->ulVal = static_cast<ULONG>(std::llround(v)); break;
    case VT_R8: value->dblVal = v; break;
    default: value->vt = VT_I4; value->lVal = static_cast<LONG>(std::llround(v)); break;
  }
  return S_OK;
}

STDMETHODIMP ModuleConfigImpl::GetParamConfig(const GUID*, IParamConfig** config) {
  if (config) *config = nullptr;
  return E_NOTIMPL;
}

STDMETHODIMP ModuleConfigImpl::IsSupported(const GUID* param) {
  if (!param) return E_POINTER;
  return Find(param) >= 0 ? S_OK : S_FALSE;
}

STDMETHODIMP ModuleConfigImpl::SetDefState() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (int i = 0; i < count_; ++i)
    if (!params_[i].read_only) pending_[i] = params_[i].initial;
  return S_OK;
}

STDMETHODIMP ModuleConfigImpl::EnumParams(long* count, GUID* params) {
  if (!count) return E_POINTER;
  // With a null array, only the count is returned, for sizing a second call.
  if (!params) {
    *count = count_;
    return S_OK;
  }
  const long n = *count < count_ ? *count : count_;
  for (long i = 0; i < n; ++i) params[i] = *params_[i].id;
  *count = n;
  // S_FALSE tells the caller its array was too short for every id.
  return n < count_ ? S_FALSE : S_OK;
}

STDMETHODIMP ModuleConfigImpl::CommitChanges(VARIANT* reason) {
  if (reason) VariantInit(reason);
  std::wstring report;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The whole vector is copied, read-only entries included; SetFigure keeps those equal in both
    // vectors.
    committed_ = pending_;
    for (int i = 0; i < count_; ++i) {
      if (params_[i].read_only) continue;
      wchar_t item[160];
      // Only settable parameters are listed; with %.10g, 224000 prints as 224000.
      swprintf(item, 160, L" %ls=%.10g", params_[i].name, committed_[i]);
      report += item;
    }
  }
  // What the filter was given, for tests and people reading the debugger output.
  dsb::DebugLog(L"%ls: committed%ls", owner_, report.c_str());
  return S_OK;
}

STDMETHODIMP ModuleConfigImpl::DeclineChanges() {
  std::lock_guard<std::mutex> lock(mutex_);
  pending_ = committed_;
  return S_OK;
}

double ModuleConfigImpl::Committed(int index) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An index outside the table yields 0 rather than an error.
  return index >= 0 && index < count_ ? committed_[index] : 0;
}

void ModuleConfigImpl::SetFigure(int index, double value) {
  std::lock_guard<std::mutex> lock(mutex_);
  // An index outside the table is ignored.
  if (index < 0 || index >= count_) return;
  pending_[index] = committed_[index] = value;
}
