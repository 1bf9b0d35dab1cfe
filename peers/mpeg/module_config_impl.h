// IModuleConfig for the stand-in filters: a table of numeric parameters, each with the variant
// type GetValue reports, a default and a range. SetValue takes any numeric variant (converted,
// range-checked) into the pending values; CommitChanges makes them the ones the filter uses
// and reports them to the debugger output.
#pragma once
#include <mutex>
#include <vector>

#include "peers/dshow_base/dshow.h"
#include "platform/module_config.h"

struct ModuleParam {
  const GUID* id;
  const wchar_t* name;
  VARTYPE type;  // what GetValue reports: VT_I4, VT_UI4 or VT_R8
  double initial;
  double min, max;
  bool read_only;  // a figure the filter reports; SetValue refuses it
};

class ModuleConfigImpl : public IModuleConfig {
 public:
  ModuleConfigImpl(const wchar_t* owner, const ModuleParam* params, int count);

  // IPersistStream (settings are not persisted)
  STDMETHODIMP IsDirty() override { return S_FALSE; }
  STDMETHODIMP Load(IStream*) override { return E_NOTIMPL; }
  STDMETHODIMP Save(IStream*, BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
  // IModuleConfig
  STDMETHODIMP SetValue(const GUID* param, const VARIANT* value) override;
  STDMETHODIMP GetValue(const GUID* param, VARIANT* value) override;
  STDMETHODIMP GetParamConfig(const GUID*, IParamConfig** config) override;
  STDMETHODIMP IsSupported(const GUID* param) override;
  STDMETHODIMP SetDefState() override;
  STDMETHODIMP EnumParams(long* count, GUID* params) override;
  STDMETHODIMP CommitChanges(VARIANT* reason) override;
  STDMETHODIMP DeclineChanges() override;
  STDMETHODIMP SaveToRegistry(DWORD, const BSTR, const BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP LoadFromRegistry(DWORD, const BSTR, const BOOL) override { return E_NOTIMPL; }
  STDMETHODIMP RegisterForNotifies(IModuleCallback*) override { return E_NOTIMPL; }
  STDMETHODIMP UnregisterFromNotifies(IModuleCallback*) override { return E_NOTIMPL; }

  // The committed value of a parameter (by its index in the table); safe from any thread.
  double Committed(int index);
  // Sets a read-only figure (both pending and committed).
  void SetFigure(int index, double value);

 protected:
  bool QueryModuleConfig(REFIID iid, void** out);

 private:
  int Find(const GUID* param) const;
  const wchar_t* owner_;
  const ModuleParam* params_;
  int count_;
  std::mutex mutex_;
  std::vector<double> pending_, committed_;
};
