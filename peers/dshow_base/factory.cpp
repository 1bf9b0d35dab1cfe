/*
 * Looks up class objects and self-registers the module from its FilterTemplate table.
 * GetClassObject finds the template whose class id matches and hands out a ClassFactory, whose
 * CreateInstance calls the template's create function and queries the result for the caller's
 * interface. RegisterAll writes an HKCR\CLSID key per template with this DLL as in-process server
 * and registers the templates that name a category with the filter mapper. UnregisterAll removes
 * those mapper entries and either deletes each class key or points it back at platform_server.
 * Both keep a COM apartment open through ComScope for as long as they hold the mapper.
 */
#include "peers/dshow_base/factory.h"

#include <atomic>
#include <cwchar>
#include <new>
#include <string>
#include <vector>

#include "peers/dshow_base/com_ptr.h"
#include "peers/dshow_base/module.h"

namespace dsb {
namespace {

class ClassFactory : public IClassFactory {
 public:
  // Each factory is paired with ObjectCreated on construction and ObjectDestroyed on destruction.
  explicit ClassFactory(const FilterTemplate* t) : template_(t) { ObjectCreated(); }
  virtual ~ClassFactory() { ObjectDestroyed(); }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++ref_; }
  // The count starts at 1 for the creator, so the object is deleted when the last holder releases
  // it.
  STDMETHODIMP_(ULONG) Release() override {
    ULONG n = --ref_;
    if (n == 0) delete this;
    return n;
  }
  // Aggregation is refused. The new object arrives holding one reference and QueryInterface adds
  // the caller's. The Release then drops the creation reference, so when QueryInterface fails the
  // object is destroyed. A create that succeeds but yields null still fails, with E_OUTOFMEMORY.
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    IUnknown* object = nullptr;
    HRESULT hr = template_->create(&object);
    if (FAILED(hr)) return hr;
    if (!object) return E_OUTOFMEMORY;
    hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL lock) override {
    LockModule(lock != FALSE);
    return S_OK;
  }

 private:
  std::atomic<ULONG> ref_{1};
  const FilterTemplate* template_;
};

// StringFromGUID2 writes the braced form, 38 characters plus the terminator, which fits in 64.
std::wstring GuidText(const GUID& guid) {
  wchar_t text[64] = {};
  StringFromGUID2(guid, text, 64);
  return text;
}

// The byte count includes the terminator; for example, "Both" is (4 + 1) * 2 = 10 bytes.
LONG SetString(HKEY key, const wchar_t* name, const std::wstring& value) {
  return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// HKCR\CLSID\{clsid} = name, InprocServer32 = server, ThreadingModel = Both.
HRESULT WriteClassKey(const GUID& clsid, const wchar_t* name, const std::wstring& server) {
  std::wstring path = L"CLSID\\" + GuidText(clsid);
  HKEY key = nullptr;
  LONG rc = RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                            &key, nullptr);
  if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(rc);
  rc = SetString(key, nullptr, name);
  HKEY inproc = nullptr;
  // Each step runs only after the previous one succeeded, and both keys are closed on every path.
  // The first failure is returned; success gives S_OK, since HRESULT_FROM_WIN32(ERROR_SUCCESS) is
  // S_OK.
  if (rc == ERROR_SUCCESS)
    rc = RegCreateKeyExW(key, L"InprocServer32", 0, nullptr, 0, KEY_WRITE, nullptr, &inproc,
                         nullptr);
  if (rc == ERROR_SUCCESS) {
    rc = SetString(inproc, nullptr, server);
    if (rc == ERROR_SUCCESS) rc = SetString(inproc, L"ThreadingModel", L"Both");
    RegCloseKey(inproc);
  }
  RegCloseKey(key);
  return HRESULT_FROM_WIN32(rc);
}

HRESULT DeleteClassKey(const GUID& clsid) {
  std::wstring path = L"CLSID\\" + GuidText(clsid);
  LONG rc = RegDeleteTreeW(HKEY_CLASSES_ROOT, path.c_str());
  // A missing key counts as success, so unregistering twice does not fail.
  return (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND) ? S_OK : HRESULT_FROM_WIN32(rc);
}

// Balances COM initialisation on the calling thread (regsvr32 may or may not have done it).
class ComScope {
 public:
  // S_FALSE (already initialised on this thread) is a success and is balanced too. A failure such
  // as a different apartment mode is not uninitialised.
  ComScope() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~ComScope() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }

 private:
  HRESULT hr_;
};

HRESULT RegisterWithMapper(IFilterMapper2* mapper, const FilterTemplate& t) {
  // Both vectors are sized before the loop so the lpMediaType pointers into types stay valid, and
  // they must outlive RegisterFilter. Each pin records exactly one media type.
  std::vector<REGPINTYPES> types(t.pin_count);
  std::vector<REGFILTERPINS> pins(t.pin_count);
  for (int i = 0; i < t.pin_count; ++i) {
    types[i].clsMajorType = t.pins[i].major;
    types[i].clsMinorType = t.pins[i].minor;
    REGFILTERPINS& p = pins[i];
    p.strName = const_cast<LPWSTR>(t.pins[i].name);
    p.bRendered = FALSE;
    p.bOutput = t.pins[i].output ? TRUE : FALSE;
    p.bZero = FALSE;
    p.bMany = FALSE;
    p.clsConnectsToFilter = &GUID_NULL;
    p.strConnectsToPin = nullptr;
    p.nMediaTypes = 1;
    p.lpMediaType = &types[i];
  }
  REGFILTER2 reg = {};
  reg.dwVersion = 1;
  reg.dwMerit = t.merit;
  reg.cPins = static_cast<ULONG>(t.pin_count);
  // A template with no pins passes a null pin array.
  reg.rgPins = pins.empty() ? nullptr : pins.data();
  return mapper->RegisterFilter(*t.clsid, t.name, nullptr, t.category, nullptr, &reg);
}

}  // namespace

// Templates are searched in table order and the first matching class id wins. The factory's
// initial reference is dropped after QueryInterface, so the caller holds the only one; an
// unsupported iid destroys the factory.
HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  int count = 0;
  const FilterTemplate* table = ModuleTemplates(&count);
  for (int i = 0; i < count; ++i) {
    if (*table[i].clsid != clsid) continue;
    auto* factory = new (std::nothrow) ClassFactory(&table[i]);
    if (!factory) return E_OUTOFMEMORY;
    HRESULT hr = factory->QueryInterface(iid, out);
    factory->Release();
    return hr;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT RegisterAll() {
  wchar_t server[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameW(ModuleHandle(), server, MAX_PATH);
  // When the path is truncated, GetModuleFileNameW returns the buffer size. Treating n >= MAX_PATH
  // as failure keeps a truncated path out of the registry.
  if (n == 0 || n >= MAX_PATH) return E_FAIL;
  // The scope is declared before the mapper, so the mapper is released before CoUninitialize runs.
  ComScope com;
  ComPtr<IFilterMapper2> mapper;
  HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IFilterMapper2, mapper.PutVoid());
  if (FAILED(hr)) return hr;
  int count = 0;
  const FilterTemplate* table = ModuleTemplates(&count);
  for (int i = 0; i < count; ++i) {
    const FilterTemplate& t = table[i];
    // The first failure stops the loop, and templates already written stay registered.
    hr = WriteClassKey(*t.clsid, t.name, server);
    if (FAILED(hr)) return hr;
    if (t.category) {
      hr = RegisterWithMapper(mapper.Get(), t);
      if (FAILED(hr)) return hr;
    }
  }
  return S_OK;
}

HRESULT UnregisterAll() {
  ComScope com;
  ComPtr<IFilterMapper2> mapper;
  // The result is not checked: without a mapper, the mapper step is skipped while class keys are
  // still handled.
  CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper2,
                   mapper.PutVoid());
  HRESULT result = S_OK;
  int count = 0;
  const FilterTemplate* table = ModuleTemplates(&count);
  for (int i = 0; i < count; ++i) {
    const FilterTemplate& t = table[i];
    if (t.category && mapper) mapper->UnregisterFilter(t.category, nullptr, *t.clsid);
    // A template with platform_server gets its key rewritten to that server instead of deleted.
    HRESULT hr = t.platform_server ? WriteClassKey(*t.clsid, t.name, t.platform_server)
                                   : DeleteClassKey(*t.clsid);
    // The loop goes on after a failure and reports the last one.
    if (FAILED(hr)) result = hr;
  }
  return result;
}

}  // namespace dsb
