/*
 * Deep-copies, frees and compares AM_MEDIA_TYPE values and implements the owning MediaType
 * wrapper. Format blocks come from CoTaskMemAlloc and pUnk is reference-counted, so each copy
 * allocates a new block and AddRefs pUnk, and each free releases both. MediaType keeps one such
 * copy and routes its constructors, assignments and destructor through CopyMediaType and
 * FreeMediaTypeContents.
 */
#include "peers/dshow_base/media_type.h"

#include <cstring>

namespace dsb {

void FreeMediaTypeContents(AM_MEDIA_TYPE& mt) {
  if (mt.pbFormat) CoTaskMemFree(mt.pbFormat);
  // Pointers and size are zeroed, so freeing the same type twice is harmless.
  mt.pbFormat = nullptr;
  mt.cbFormat = 0;
  if (mt.pUnk) mt.pUnk->Release();
  mt.pUnk = nullptr;
}

void DeleteMediaType(AM_MEDIA_TYPE* mt) {
  if (!mt) return;
  FreeMediaTypeContents(*mt);
  CoTaskMemFree(mt);
}

HRESULT CopyMediaType(AM_MEDIA_TYPE& dst, const AM_MEDIA_TYPE& src) {
  // The whole struct is copied first, then the format pointer is replaced. An allocation failure
  // zeroes all of dst, GUIDs included.
  dst = src;
  if (src.cbFormat && src.pbFormat) {
    dst.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(src.cbFormat));
    if (!dst.pbFormat) {
      std::memset(&dst, 0, sizeof dst);
      return E_OUTOFMEMORY;
    }
    std::memcpy(dst.pbFormat, src.pbFormat, src.cbFormat);
  } else {
    dst.pbFormat = nullptr;
    dst.cbFormat = 0;
  }
  // pUnk is AddRef'd only after the allocation succeeded, so a failure leaves no extra reference.
  if (dst.pUnk) dst.pUnk->AddRef();
  return S_OK;
}

AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE& src) {
  auto* mt = static_cast<AM_MEDIA_TYPE*>(CoTaskMemAlloc(sizeof(AM_MEDIA_TYPE)));
  if (!mt) return nullptr;
  if (FAILED(CopyMediaType(*mt, src))) {
    CoTaskMemFree(mt);
    return nullptr;
  }
  return mt;
}

bool MatchesPartial(const AM_MEDIA_TYPE& mt, const AM_MEDIA_TYPE* partial) {
  if (!partial) return true;
  if (partial->majortype != GUID_NULL && partial->majortype != mt.majortype) return false;
  if (partial->subtype != GUID_NULL && partial->subtype != mt.subtype) return false;
  if (partial->formattype != GUID_NULL) {
    if (partial->formattype != mt.formattype) return false;
    if (partial->cbFormat && partial->pbFormat) {
      if (partial->cbFormat != mt.cbFormat || !mt.pbFormat) return false;
      // The sizes are already known to be equal here, so comparing mt.cbFormat bytes covers both
      // blocks.
      if (std::memcmp(partial->pbFormat, mt.pbFormat, mt.cbFormat) != 0) return false;
    }
  }
  return true;
}

bool MediaTypesEqual(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b) {
  if (a.majortype != b.majortype || a.subtype != b.subtype || a.formattype != b.formattype)
    return false;
  if (a.cbFormat != b.cbFormat) return false;
  if (!a.cbFormat) return true;
  // With a non-zero size, the types are equal only when both blocks are null.
  if (!a.pbFormat || !b.pbFormat) return a.pbFormat == b.pbFormat;
  return std::memcmp(a.pbFormat, b.pbFormat, a.cbFormat) == 0;
}

bool IsFullySpecified(const AM_MEDIA_TYPE& mt) {
  return mt.majortype != GUID_NULL && mt.subtype != GUID_NULL && mt.formattype != GUID_NULL;
}

MediaType::MediaType() { std::memset(&mt_, 0, sizeof mt_); }

MediaType::MediaType(const AM_MEDIA_TYPE& mt) {
  if (FAILED(CopyMediaType(mt_, mt))) std::memset(&mt_, 0, sizeof mt_);
}

MediaType::MediaType(const MediaType& o) : MediaType(o.mt_) {}

MediaType& MediaType::operator=(const MediaType& o) { return *this = o.mt_; }

MediaType& MediaType::operator=(const AM_MEDIA_TYPE& mt) {
  // The copy is made before mt_'s contents are freed; a failed copy leaves mt_ empty.
  if (&mt == &mt_) return *this;
  AM_MEDIA_TYPE copy;
  if (FAILED(CopyMediaType(copy, mt))) std::memset(&copy, 0, sizeof copy);
  FreeMediaTypeContents(mt_);
  mt_ = copy;
  return *this;
}

MediaType::~MediaType() { FreeMediaTypeContents(mt_); }

void MediaType::Clear() {
  FreeMediaTypeContents(mt_);
  std::memset(&mt_, 0, sizeof mt_);
}

BYTE* MediaType::AllocFormat(const GUID& format_type, ULONG cb) {
  // The GUIDs other than formattype are kept. If the allocation fails, cbFormat stays 0 and
  // formattype is unchanged.
  FreeMediaTypeContents(mt_);
  mt_.pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(cb));
  if (!mt_.pbFormat) return nullptr;
  std::memset(mt_.pbFormat, 0, cb);
  mt_.cbFormat = cb;
  mt_.formattype = format_type;
  return mt_.pbFormat;
}

}  // namespace dsb
