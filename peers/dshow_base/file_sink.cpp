/*
 * Provides the IFileSinkFilter pieces the sink filters share: the stored name and optional media
 * type, and GetCurFile's copy of them. The name goes out in CoTaskMemAlloc memory that the caller
 * frees.
 */
#include "peers/dshow_base/file_sink.h"

#include <cstring>

namespace dsb {

HRESULT CopyFileNameOut(const std::wstring& name, LPOLESTR* out) {
  // The byte count covers the terminator, so the copy is a complete string.
  const size_t bytes = (name.size() + 1) * sizeof(wchar_t);
  *out = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
  if (!*out) return E_OUTOFMEMORY;
  std::memcpy(*out, name.c_str(), bytes);
  return S_OK;
}

HRESULT SinkFileName::Set(LPCOLESTR file, const AM_MEDIA_TYPE* mt) {
  if (!file) return E_POINTER;
  if (!*file) return E_INVALIDARG;
  // A null mt clears any previously stored type.
  name = file;
  if (mt)
    type = *mt;
  else
    type.Clear();
  return S_OK;
}

HRESULT SinkFileName::GetCur(LPOLESTR* file, AM_MEDIA_TYPE* mt) const {
  if (!file) return E_POINTER;
  *file = nullptr;
  if (mt) {
    std::memset(mt, 0, sizeof *mt);
    if (!type.Empty()) {
      HRESULT hr = CopyMediaType(*mt, type.Get());
      if (FAILED(hr)) return hr;
    }
  }
  if (name.empty()) return E_FAIL;
  HRESULT hr = CopyFileNameOut(name, file);
  // A failed name copy also frees the type's contents, so the caller is left nothing to free.
  if (FAILED(hr) && mt) FreeMediaTypeContents(*mt);
  return hr;
}

}  // namespace dsb
