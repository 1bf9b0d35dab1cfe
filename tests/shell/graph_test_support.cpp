/*
 * Three independent test helpers share this file. A vectored exception handler passes each
 * OutputDebugString text to the DebugOutputCapture stored in g_capture, which keeps the lines
 * under its mutex. HiddenRegistryKey reads a key tree into memory with ReadTree and deletes it;
 * its destructor clears the path and writes the saved tree back with WriteTree. AviMuxSpy
 * registers a factory for CLSID_AviDest whose objects aggregate the multiplexer loaded from
 * qcap.dll and record configuration calls into globals guarded by g_spyLock. Each constructor
 * overwrites the file-scope state it uses, so a second live capture or spy takes over from the
 * first.
 */
#include "tests/shell/graph_test_support.h"

#include <atomic>

#include "recorder/engine/com_ptr.h"

// ---------------------------------------------------------------------------------------------
// Debugger output: OutputDebugString raises DBG_PRINTEXCEPTION_C with the text, which a
// vectored handler sees before anything else (on Windows and on Wine).

namespace {
// The capture the handler feeds. It is atomic because the handler runs on whichever thread called
// OutputDebugString.
std::atomic<DebugOutputCapture*> g_capture{nullptr};

LONG CALLBACK SeeDebugOutput(EXCEPTION_POINTERS* e) {
  const EXCEPTION_RECORD* r = e->ExceptionRecord;
  // For DBG_PRINTEXCEPTION_C the first parameter is the text's length and the second is the
  // address of the ANSI text.
  if (r->ExceptionCode == DBG_PRINTEXCEPTION_C && r->NumberParameters >= 2) {
    if (DebugOutputCapture* capture = g_capture.load())
      capture->Add(reinterpret_cast<const char*>(r->ExceptionInformation[1]));
  }
  return EXCEPTION_CONTINUE_SEARCH;  // the text still reaches the debugger output
}
}  // namespace

DebugOutputCapture::DebugOutputCapture() {
  g_capture = this;
  // A first argument of 1 puts the handler at the front of the chain, so it runs before handlers
  // added later.
  handler_ = AddVectoredExceptionHandler(1, SeeDebugOutput);
}

DebugOutputCapture::~DebugOutputCapture() {
  // handler_ stays null if AddVectoredExceptionHandler failed.
  if (handler_) RemoveVectoredExceptionHandler(handler_);
  g_capture = nullptr;
}

void DebugOutputCapture::Add(const char* line) {
  if (!line) return;
  std::lock_guard<std::mutex> hold(lock_);
  lines_.emplace_back(line);
}

std::vector<std::string> DebugOutputCapture::Lines() const {
  std::lock_guard<std::mutex> hold(lock_);
  return lines_;
}

std::vector<std::string> DebugOutputCapture::Containing(const std::string& text) const {
  std::vector<std::string> found;
  // Lines() returns a copy taken under the lock, so the search runs without holding it while other
  // threads add lines.
  for (const auto& line : Lines())
    if (line.find(text) != std::string::npos) found.push_back(line);
  return found;
}

void DebugOutputCapture::Clear() {
  std::lock_guard<std::mutex> hold(lock_);
  lines_.clear();
}

// ---------------------------------------------------------------------------------------------
// Registry trees.

namespace {

// Reads values first, then subkeys, recursing into each subkey, and stops with false at the first
// failed query, enumeration or open, leaving node partly filled. Buffers are sized from the
// longest name and data that RegQueryInfoKeyW reports, plus two spare elements. The lengths
// returned exclude the terminator, and data is trimmed to the size actually read.
bool ReadTree(HKEY key, HiddenRegistryKey::Node& node) {
  DWORD subkeys = 0, longestSubkey = 0, values = 0, longestName = 0, longestData = 0;
  if (RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, &longestSubkey, nullptr, &values,
                       &longestName, &longestData, nullptr, nullptr) != ERROR_SUCCESS)
    return false;
  for (DWORD i = 0; i < values; ++i) {
    std::vector<wchar_t> name(longestName + 2);
    DWORD nameLength = DWORD(name.size());
    HiddenRegistryKey::Value value;
    value.data.resize(longestData + 2);
    DWORD size = DWORD(value.data.size());
    if (RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &value.type, value.data.data(),
                      &size) != ERROR_SUCCESS)
      return false;
    value.name.assign(name.data(), nameLength);
    value.data.resize(size);
    node.values.push_back(std::move(value));
  }
  for (DWORD i = 0; i < subkeys; ++i) {
    std::vector<wchar_t> name(longestSubkey + 2);
    DWORD nameLength = DWORD(name.size());
    if (RegEnumKeyExW(key, i, name.data(), &nameLength, nullptr, nullptr, nullptr, nullptr) !=
        ERROR_SUCCESS)
      return false;
    HiddenRegistryKey::Node child;
    child.name.assign(name.data(), nameLength);
    HKEY sub = nullptr;
    if (RegOpenKeyExW(key, child.name.c_str(), 0, KEY_READ, &sub) != ERROR_SUCCESS) return false;
    const bool ok = ReadTree(sub, child);
    RegCloseKey(sub);
    if (!ok) return false;
    node.children.push_back(std::move(child));
  }
  return true;
}

// Creates or opens node.name below parent, then writes its values and children. Failures are
// ignored: a key that cannot be created is skipped along with everything beneath it. Empty data is
// written as a null pointer with size 0.
void WriteTree(HKEY parent, const HiddenRegistryKey::Node& node) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(parent, node.name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return;
  for (const auto& v : node.values)
    RegSetValueExW(key, v.name.c_str(), 0, v.type, v.data.empty() ? nullptr : v.data.data(),
                   DWORD(v.data.size()));
  for (const auto& child : node.children) WriteTree(key, child);
  RegCloseKey(key);
}

// The braced text form is 38 characters plus a terminator, so 40 wide characters are enough.
std::wstring GuidText(const GUID& guid) {
  wchar_t text[40] = {};
  StringFromGUID2(guid, text, 40);
  return text;
}

}  // namespace

// An empty path leaves state_ at kUntouched, so the destructor does nothing. A key that cannot be
// opened becomes kAbsent, so the destructor removes whatever the test creates there. In both cases
// ok_ stays false.
HiddenRegistryKey::HiddenRegistryKey(HKEY root, const std::wstring& path, bool keep)
    : root_(root), path_(path) {
  if (path.empty()) return;
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
    state_ = kAbsent;
    return;
  }
  saved_.name = path;
  const bool read = ReadTree(key, saved_);
  RegCloseKey(key);
  // Nothing is taken away or put back unless all of it was read.
  if (!read) return;
  state_ = kSaved;
  if (keep) {
    ok_ = true;
    return;
  }
  RegDeleteTreeW(root, path.c_str());  // the key itself too, where the platform does that
  // Also removes the key itself wherever RegDeleteTreeW left it behind empty. ok_ then holds only
  // if reopening the path fails.
  RegDeleteKeyW(root, path.c_str());
  HKEY left = nullptr;
  ok_ = RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &left) != ERROR_SUCCESS;
  if (left) RegCloseKey(left);
}

HiddenRegistryKey::~HiddenRegistryKey() {
  // kAbsent and kSaved both clear the path first, so keys the test added are removed. Only kSaved
  // writes the tree back; its root name is the full path below root_.
  if (state_ == kUntouched) return;
  RegDeleteTreeW(root_, path_.c_str());
  RegDeleteKeyW(root_, path_.c_str());
  if (state_ == kSaved) WriteTree(root_, saved_);
}

// Walks the Instance subkeys of the category's class key under HKEY_LOCAL_MACHINE. It returns the
// path of the first subkey whose FriendlyName equals name, or empty if none matches or the key
// cannot be opened. Each char of name is widened unchanged to one wchar_t.
std::wstring FilterInstanceKey(const GUID& category, const std::string& name) {
  const std::wstring instances = L"Software\\Classes\\CLSID\\" + GuidText(category) + L"\\Instance";
  const std::wstring wanted(name.begin(), name.end());
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, instances.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return {};
  std::wstring found;
  // Ends at the first match or when enumeration fails, which includes running past the last
  // subkey.
  for (DWORD i = 0; found.empty(); ++i) {
    wchar_t sub[256];
    DWORD length = 256;
    if (RegEnumKeyExW(key, i, sub, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
      break;
    wchar_t friendly[512] = {};
    // The size is one wchar_t short of the zeroed buffer, so the last element stays a terminator.
    DWORD size = sizeof friendly - sizeof(wchar_t);
    if (RegGetValueW(key, sub, L"FriendlyName", RRF_RT_REG_SZ, nullptr, friendly, &size) ==
            ERROR_SUCCESS &&
        wanted == friendly)
      found = instances + L"\\" + sub;
  }
  RegCloseKey(key);
  return found;
}

// The five display names the MPEG graphs need, each in the legacy filter category.
std::vector<NeededFilter> MpegStandIns() {
  std::vector<NeededFilter> filters;
  for (const char* name : {"MainConcept MPEG-2 Video Encoder", "MainConcept MPEG Multiplexer-Plus",
                           "MainConcept Sink Filter", "MainConcept TimeMarker",
                           "MainConcept Layer II Audio Encoder"})
    filters.push_back({&CLSID_LegacyAmFilterCategory, name});
  return filters;
}

// Checks the filters in the given order and reports only the first one missing; an empty result
// means every filter was found.
std::string MissingStandIn(const std::vector<NeededFilter>& needed) {
  for (const NeededFilter& n : needed)
    if (FilterInstanceKey(*n.category, n.name).empty())
      return std::string("stand-in \"") + n.name + "\" is not installed in the prefix";
  return {};
}

std::wstring ClassKey(const CLSID& clsid) {
  return L"Software\\Classes\\CLSID\\" + GuidText(clsid);
}

// ---------------------------------------------------------------------------------------------
// The AVI multiplexer spy: an outer object aggregating the platform's multiplexer. It answers
// IConfigAviMux and IConfigInterleaving itself and hands every other interface to the inner
// object, so the graph sees one filter.

namespace {

std::mutex g_spyLock;
AviMuxCalls g_spyCalls;
AviMuxSpy::Faults g_spyFaults;
int g_spyMade = 0;
IClassFactory* g_platformMux = nullptr;

// This is the outer object of the aggregation. Its IUnknown identity is the IConfigAviMux base,
// which is also passed to the inner object as its controlling unknown.
class SpyMux final : public IConfigAviMux, public IConfigInterleaving {
 public:
  static HRESULT Create(REFIID iid, void** out) {
    SpyMux* outer = new SpyMux;
    // inner_ receives the inner object's own IUnknown, the only interface an aggregated object may
    // be asked for at creation. If creation fails, inner_ stays null.
    HRESULT hr = g_platformMux->CreateInstance(static_cast<IConfigAviMux*>(outer), IID_IUnknown,
                                               reinterpret_cast<void**>(&outer->inner_));
    if (SUCCEEDED(hr)) hr = outer->QueryInterface(iid, out);
    // Drops the creation reference. On success the reference taken by QueryInterface keeps the
    // object alive; on failure this deletes it.
    outer->Release();
    if (SUCCEEDED(hr)) {
      std::lock_guard<std::mutex> hold(g_spyLock);
      // Only objects actually handed out are counted.
      ++g_spyMade;
    }
    return hr;
  }

  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown) {
      *out = static_cast<IConfigAviMux*>(this);
    } else if (iid == IID_IConfigAviMux) {
      // The fault is checked before any delegation, so the interface is refused even though the
      // inner object could supply it.
      if (Faults().noConfigAviMux) return E_NOINTERFACE;
      *out = static_cast<IConfigAviMux*>(this);
    } else if (iid == IID_IConfigInterleaving) {
      *out = static_cast<IConfigInterleaving*>(this);
    } else {
      return inner_ ? inner_->QueryInterface(iid, out) : E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++refs_); }
  STDMETHODIMP_(ULONG) Release() override {
    const long left = --refs_;
    if (left == 0) {
      // Setting refs_ to 1 stops a re-entrant AddRef and Release pair from reaching zero again and
      // deleting twice.
      refs_ = 1;  // the inner object's release may call back into us
      if (inner_) inner_->Release();
      delete this;
    }
    return ULONG(left);
  }

  // IConfigAviMux
  STDMETHODIMP SetMasterStream(LONG stream) override {
    Record([&](AviMuxCalls& c) {
      ++c.masterStreamCalls;
      c.masterStream = stream;
    });
    return Forward<IConfigAviMux>([&](IConfigAviMux* m) { return m->SetMasterStream(stream); });
  }
  STDMETHODIMP GetMasterStream(LONG* stream) override {
    return Forward<IConfigAviMux>([&](IConfigAviMux* m) { return m->GetMasterStream(stream); });
  }
  STDMETHODIMP SetOutputCompatibilityIndex(WINBOOL old) override {
    return Forward<IConfigAviMux>(
        [&](IConfigAviMux* m) { return m->SetOutputCompatibilityIndex(old); });
  }
  STDMETHODIMP GetOutputCompatibilityIndex(WINBOOL* old) override {
    return Forward<IConfigAviMux>(
        [&](IConfigAviMux* m) { return m->GetOutputCompatibilityIndex(old); });
  }

  // IConfigInterleaving
  STDMETHODIMP put_Mode(InterleavingMode mode) override {
    Record([&](AviMuxCalls& c) {
      ++c.modeCalls;
      c.mode = mode;
    });
    // The call is recorded before the fault is applied, so calls() also counts attempts that fail.
    if (Faults().interleavingFails) return E_NOTIMPL;
    return Forward<IConfigInterleaving>([&](IConfigInterleaving* i) { return i->put_Mode(mode); });
  }
  STDMETHODIMP get_Mode(InterleavingMode* mode) override {
    return Forward<IConfigInterleaving>([&](IConfigInterleaving* i) { return i->get_Mode(mode); });
  }
  STDMETHODIMP put_Interleaving(const REFERENCE_TIME* interleave,
                                const REFERENCE_TIME* preroll) override {
    Record([&](AviMuxCalls& c) {
      ++c.interleavingCalls;
      // -1 marks a null pointer. prerollGiven tells a null preroll apart from one pointing at -1.
      c.interleave = interleave ? *interleave : -1;
      c.prerollGiven = preroll != nullptr;
      c.preroll = preroll ? *preroll : -1;
    });
    if (Faults().interleavingFails) return E_NOTIMPL;
    return Forward<IConfigInterleaving>(
        [&](IConfigInterleaving* i) { return i->put_Interleaving(interleave, preroll); });
  }
  STDMETHODIMP get_Interleaving(REFERENCE_TIME* interleave, REFERENCE_TIME* preroll) override {
    return Forward<IConfigInterleaving>(
        [&](IConfigInterleaving* i) { return i->get_Interleaving(interleave, preroll); });
  }

 private:
  SpyMux() = default;
  virtual ~SpyMux() = default;

  static AviMuxSpy::Faults Faults() {
    std::lock_guard<std::mutex> hold(g_spyLock);
    return g_spyFaults;
  }
  template <class F>
  static void Record(F f) {
    std::lock_guard<std::mutex> hold(g_spyLock);
    f(g_spyCalls);
  }
  // The inner object's own interface (its references count on us).
  template <class I, class F>
  HRESULT Forward(F f) {
    I* inner = nullptr;
    HRESULT hr = inner_->QueryInterface(__uuidof(I), reinterpret_cast<void**>(&inner));
    if (FAILED(hr) || !inner) return FAILED(hr) ? hr : E_NOINTERFACE;
    hr = f(inner);
    inner->Release();
    return hr;
  }

  std::atomic<long> refs_{1};
  IUnknown* inner_ = nullptr;
};

class SpyFactory : public IClassFactory {
 public:
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The counts are fixed because g_spyFactory is a static object that lives as long as the
  // process.
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }  // static object
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The spy already aggregates the multiplexer, so it refuses to be aggregated itself.
    if (outer) return CLASS_E_NOAGGREGATION;
    return SpyMux::Create(iid, out);
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

SpyFactory g_spyFactory;

}  // namespace

// Faults, calls and the count are reset first, so each spy starts from zero.
AviMuxSpy::AviMuxSpy(Faults faults) {
  {
    std::lock_guard<std::mutex> hold(g_spyLock);
    g_spyFaults = faults;
    g_spyCalls = AviMuxCalls();
    g_spyMade = 0;
  }
  // The platform's own multiplexer, taken from its DLL whatever the class id is registered to
  // (a stand-in may have taken it over): it can be aggregated.
  using GetClassObjectFn = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
  HMODULE qcap = LoadLibraryA("qcap.dll");
  auto get = qcap ? reinterpret_cast<GetClassObjectFn>(GetProcAddress(qcap, "DllGetClassObject"))
                  : nullptr;
  // If the DLL or its class object cannot be obtained, cookie_ stays 0 and ok() is false.
  // REGCLS_MULTIPLEUSE lets every creation of CLSID_AviDest in this process use the spy factory.
  if (!get || FAILED(get(CLSID_AviDest, IID_IClassFactory, reinterpret_cast<void**>(&g_platformMux))))
    return;
  if (FAILED(CoRegisterClassObject(CLSID_AviDest, &g_spyFactory, CLSCTX_INPROC_SERVER,
                                   REGCLS_MULTIPLEUSE, &cookie_)))
    cookie_ = 0;
}

AviMuxSpy::~AviMuxSpy() {
  if (cookie_) CoRevokeClassObject(cookie_);
  ReleaseAndClear(g_platformMux);
}

int AviMuxSpy::made() const {
  std::lock_guard<std::mutex> hold(g_spyLock);
  return g_spyMade;
}

// Returns a copy taken under the lock, so a test can read it while the graph may still be calling
// the spy.
AviMuxCalls AviMuxSpy::calls() const {
  std::lock_guard<std::mutex> hold(g_spyLock);
  return g_spyCalls;
}
