// A file whose graph renders but cannot run, for the recordings library's tests: the
// "Unplayable Source" loads any file and offers one pin of a stream type of its own, which the
// graph connects to the "Unplayable Renderer" (found through the filter mapper, like any
// renderer); the renderer pauses at once, and the source refuses the stopped -> paused change,
// as a file whose reader gives up when playback starts. The tests register the source for
// files that begin with kUnplayableMarker.
#include <cstring>
#include <new>
#include <string>

#include "peers/dshow_base/factory.h"
#include "peers/dshow_base/filter.h"
#include "peers/dshow_base/pin.h"
#include "tests/recording/unplayable_source.h"

namespace {

// kUnplayableSourceClsid
const CLSID CLSID_UnplayableSource = {
    0xd2499a9d, 0xc2f3, 0x4693, {0xba, 0x6b, 0x91, 0xdf, 0xb1, 0xb8, 0x20, 0x61}};
// {BCF1711E-8216-49CD-B6E8-21C1B3EE16C8}
const CLSID CLSID_UnplayableRenderer = {
    0xbcf1711e, 0x8216, 0x49cd, {0xb6, 0xe8, 0x21, 0xc1, 0xb3, 0xee, 0x16, 0xc8}};
// {CAAAD316-A3C4-4127-A49B-2EAB41267945}: the stream between the two, which no other filter
// takes.
const GUID MEDIATYPE_Unplayable = {
    0xcaaad316, 0xa3c4, 0x4127, {0xa4, 0x9b, 0x2e, 0xab, 0x41, 0x26, 0x79, 0x45}};

bool IsUnplayable(const AM_MEDIA_TYPE& mt) { return mt.majortype == MEDIATYPE_Unplayable; }

class StreamPin : public dsb::OutputPin {
 public:
  explicit StreamPin(dsb::Filter* filter) : OutputPin(filter, L"Output") {}

  HRESULT GetMediaType(int index, AM_MEDIA_TYPE* mt) override {
    if (index < 0) return E_INVALIDARG;
    if (index > 0) return VFW_S_NO_MORE_ITEMS;
    dsb::MediaType type;
    type->majortype = MEDIATYPE_Unplayable;
    type->subtype = MEDIATYPE_Unplayable;
    type->formattype = FORMAT_None;
    type->bFixedSizeSamples = TRUE;
    type->lSampleSize = 1;
    return dsb::CopyMediaType(*mt, type.Get());
  }
  HRESULT CheckMediaType(const AM_MEDIA_TYPE& mt) override {
    return IsUnplayable(mt) ? S_OK : S_FALSE;
  }

 protected:
  HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override {
    ALLOCATOR_PROPERTIES want = *request, actual = {};
    if (want.cBuffers < 1) want.cBuffers = 1;
    if (want.cbBuffer < 1) want.cbBuffer = 1;
    if (want.cbAlign < 1) want.cbAlign = 1;
    return allocator->SetProperties(&want, &actual);
  }
};

class UnplayableSource : public dsb::Filter, public IFileSourceFilter {
 public:
  UnplayableSource() : Filter(CLSID_UnplayableSource, L"Unplayable Source"), pin_(this) {}
  static HRESULT Create(IUnknown** object) {
    auto* filter = new (std::nothrow) UnplayableSource();
    if (!filter) return E_OUTOFMEMORY;
    *object = static_cast<IBaseFilter*>(filter);
    return S_OK;
  }

  DSB_FILTER_UNKNOWN

  int PinCount() override { return 1; }
  dsb::Pin* PinAt(int index) override { return index == 0 ? &pin_ : nullptr; }

  STDMETHODIMP Load(LPCOLESTR name, const AM_MEDIA_TYPE*) override {
    if (!name) return E_POINTER;
    file_ = name;
    return S_OK;
  }
  STDMETHODIMP GetCurFile(LPOLESTR* name, AM_MEDIA_TYPE* mt) override {
    if (!name) return E_POINTER;
    const size_t bytes = (file_.size() + 1) * sizeof(wchar_t);
    *name = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
    if (!*name) return E_OUTOFMEMORY;
    memcpy(*name, file_.c_str(), bytes);
    if (mt) *mt = AM_MEDIA_TYPE{};
    return S_OK;
  }

 protected:
  HRESULT QueryExtra(REFIID iid, void** out) override {
    if (iid != IID_IFileSourceFilter) return Filter::QueryExtra(iid, out);
    *out = static_cast<IFileSourceFilter*>(this);
    AddRef();
    return S_OK;
  }
  // Whatever was rendered, playback cannot start.
  HRESULT OnStreamStart() override { return VFW_E_RUNTIME_ERROR; }

 private:
  StreamPin pin_;
  std::wstring file_;
};

class SinkPin : public dsb::InputPin {
 public:
  explicit SinkPin(dsb::Filter* filter) : InputPin(filter, L"Input") {}
  HRESULT CheckMediaType(const AM_MEDIA_TYPE& mt) override {
    return IsUnplayable(mt) ? S_OK : S_FALSE;
  }

 protected:
  HRESULT OnReceive(IMediaSample*) override { return S_OK; }
};

class UnplayableRenderer : public dsb::Filter {
 public:
  UnplayableRenderer() : Filter(CLSID_UnplayableRenderer, L"Unplayable Renderer"), pin_(this) {}
  static HRESULT Create(IUnknown** object) {
    auto* filter = new (std::nothrow) UnplayableRenderer();
    if (!filter) return E_OUTOFMEMORY;
    *object = static_cast<IBaseFilter*>(filter);
    return S_OK;
  }
  int PinCount() override { return 1; }
  dsb::Pin* PinAt(int index) override { return index == 0 ? &pin_ : nullptr; }

 private:
  SinkPin pin_;
};

const dsb::RegisteredPin kRendererPins[] = {
    {L"Input", false, &MEDIATYPE_Unplayable, &GUID_NULL},
};
const dsb::FilterTemplate kTemplates[] = {
    // Found by the file's first bytes (the tests' registration), not through the mapper.
    {&CLSID_UnplayableSource, L"Unplayable Source", &UnplayableSource::Create, nullptr, 0, nullptr,
     0, nullptr},
    {&CLSID_UnplayableRenderer, L"Unplayable Renderer", &UnplayableRenderer::Create,
     &CLSID_LegacyAmFilterCategory, MERIT_NORMAL, kRendererPins, 1, nullptr},
};

}  // namespace

DSB_MODULE_TEMPLATES(kTemplates)
