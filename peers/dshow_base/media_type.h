// AM_MEDIA_TYPE helpers and an owning value type for media types.
#pragma once
#include "peers/dshow_base/dshow.h"

namespace dsb {

// Frees the format block and the pUnk of a media type (not the structure itself).
void FreeMediaTypeContents(AM_MEDIA_TYPE& mt);
// Frees a media type allocated with CoTaskMemAlloc, as enumerators hand them out.
void DeleteMediaType(AM_MEDIA_TYPE* mt);
// Deep copy into dst (which must hold nothing to free). E_OUTOFMEMORY leaves dst empty.
HRESULT CopyMediaType(AM_MEDIA_TYPE& dst, const AM_MEDIA_TYPE& src);
// A CoTaskMemAlloc'ed deep copy, or nullptr.
AM_MEDIA_TYPE* CreateMediaType(const AM_MEDIA_TYPE& src);
// True when mt agrees with every GUID of partial that is not GUID_NULL, and with partial's
// format block when partial has one. A null partial matches everything.
bool MatchesPartial(const AM_MEDIA_TYPE& mt, const AM_MEDIA_TYPE* partial);
// True when both types have the same GUIDs and identical format blocks.
bool MediaTypesEqual(const AM_MEDIA_TYPE& a, const AM_MEDIA_TYPE& b);
// True when major type, subtype and format type are all given.
bool IsFullySpecified(const AM_MEDIA_TYPE& mt);

// An AM_MEDIA_TYPE that owns its format block.
class MediaType {
 public:
  MediaType();
  MediaType(const AM_MEDIA_TYPE& mt);  // copies (empty on E_OUTOFMEMORY)
  MediaType(const MediaType& o);
  MediaType& operator=(const MediaType& o);
  MediaType& operator=(const AM_MEDIA_TYPE& mt);
  ~MediaType();

  void Clear();
  // A zeroed format block of cb bytes with the given format type; nullptr on failure.
  BYTE* AllocFormat(const GUID& format_type, ULONG cb);
  bool Empty() const { return mt_.majortype == GUID_NULL; }

  AM_MEDIA_TYPE& Get() { return mt_; }
  const AM_MEDIA_TYPE& Get() const { return mt_; }
  AM_MEDIA_TYPE* operator->() { return &mt_; }
  const AM_MEDIA_TYPE* operator->() const { return &mt_; }
  template <class T> T* Format() const { return reinterpret_cast<T*>(mt_.pbFormat); }

 private:
  AM_MEDIA_TYPE mt_;
};

}  // namespace dsb
