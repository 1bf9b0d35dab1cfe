// What the sink filters share of IFileSinkFilter: the name handed back as COM memory, and the
// name with the media type a writer was given alongside it.
#pragma once
#include <string>

#include "peers/dshow_base/dshow.h"
#include "peers/dshow_base/media_type.h"

namespace dsb {

// A CoTaskMemAlloc'ed copy of name for GetCurFile's caller to free.
HRESULT CopyFileNameOut(const std::wstring& name, LPOLESTR* out);

// The file name and optional media type of IFileSinkFilter::SetFileName, as a writer that keeps
// both stores them. The caller holds the filter's lock and checks the filter's state.
struct SinkFileName {
  std::wstring name;
  MediaType type;

  // E_POINTER for no name, E_INVALIDARG for an empty one.
  HRESULT Set(LPCOLESTR file, const AM_MEDIA_TYPE* mt);
  // GetCurFile's answer: E_FAIL while no name is set (mt is still filled).
  HRESULT GetCur(LPOLESTR* file, AM_MEDIA_TYPE* mt) const;
};

}  // namespace dsb
