/*
 * Checks, builds and detects IYUV (planar 4:2:0) video media types. I420VideoInfo accepts a type
 * only when its GUIDs, format size, FourCC, 12 bits per pixel and even, positive sides up to
 * kMaxSide all agree. MakeI420Type fills a full type of a given size and frame time, and
 * I420InputType offers the partial type a pin lists. PrefersI420 walks another pin's type
 * enumerator looking for IYUV video.
 */
#include "peers/dshow_base/i420_video.h"

#include <cstdint>

#include "peers/dshow_base/com_ptr.h"
#include "peers/dshow_base/media_type.h"

namespace dsb {

namespace {
constexpr DWORD kFourCcIyuv = MAKEFOURCC('I', 'Y', 'U', 'V');
// This bound keeps width * height * 3 / 2 within a DWORD: 16384 * 16384 * 3 / 2 = 402,653,184.
constexpr LONG kMaxSide = 16384;
}  // namespace

const VIDEOINFOHEADER* I420VideoInfo(const AM_MEDIA_TYPE& mt) {
  if (mt.majortype != MEDIATYPE_Video || mt.subtype != MEDIASUBTYPE_IYUV ||
      mt.formattype != FORMAT_VideoInfo || !mt.pbFormat || mt.cbFormat < sizeof(VIDEOINFOHEADER))
    return nullptr;
  const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
  const BITMAPINFOHEADER& bmi = vih->bmiHeader;
  // YUV rows run top-down whatever the height's sign says.
  const LONG height = bmi.biHeight < 0 ? -bmi.biHeight : bmi.biHeight;
  if (bmi.biCompression != kFourCcIyuv || bmi.biBitCount != 12 || bmi.biWidth <= 0 || height <= 0 ||
      bmi.biWidth > kMaxSide || height > kMaxSide || (bmi.biWidth & 1) || (height & 1))
    return nullptr;
  return vih;
}

HRESULT MakeI420Type(int width, int height, REFERENCE_TIME frame_time, AM_MEDIA_TYPE* out) {
  if (width <= 0 || height <= 0 || (width & 1) || (height & 1) || width > kMaxSide || height > kMaxSide)
    return E_INVALIDARG;
  // One luma byte per pixel plus two quarter-size chroma planes; for 640x480 that is 307,200 + 2 *
  // 76,800 = 460,800 bytes.
  const DWORD image = static_cast<DWORD>(width) * static_cast<DWORD>(height) * 3 / 2;
  MediaType type;
  auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(type.AllocFormat(FORMAT_VideoInfo, sizeof(VIDEOINFOHEADER)));
  if (!vih) return E_OUTOFMEMORY;
  vih->AvgTimePerFrame = frame_time;
  // For 460,800 bytes at 333,333 (about 30 frames per second) this gives 110,592,110 bits per
  // second. A frame_time of 0 or less leaves dwBitRate at the zero AllocFormat wrote.
  if (frame_time > 0)
    vih->dwBitRate = static_cast<DWORD>(static_cast<uint64_t>(image) * 8 * 10000000 / static_cast<uint64_t>(frame_time));
  vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  vih->bmiHeader.biWidth = width;
  vih->bmiHeader.biHeight = height;
  vih->bmiHeader.biPlanes = 1;
  vih->bmiHeader.biBitCount = 12;
  vih->bmiHeader.biCompression = kFourCcIyuv;
  vih->bmiHeader.biSizeImage = image;
  type->majortype = MEDIATYPE_Video;
  type->subtype = MEDIASUBTYPE_IYUV;
  type->bFixedSizeSamples = TRUE;
  type->bTemporalCompression = FALSE;
  type->lSampleSize = image;
  // *out must hold nothing to free; the local type frees its own format block on return.
  return CopyMediaType(*out, type.Get());
}

HRESULT I420InputType(int index, AM_MEDIA_TYPE* out) {
  if (index < 0) return E_INVALIDARG;
  if (index > 0) return VFW_S_NO_MORE_ITEMS;
  MediaType type;
  type->majortype = MEDIATYPE_Video;
  type->subtype = MEDIASUBTYPE_IYUV;
  return CopyMediaType(*out, type.Get());
}

bool PrefersI420(IPin* pin) {
  ComPtr<IEnumMediaTypes> types;
  if (!pin || FAILED(pin->EnumMediaTypes(types.Put())) || !types) return false;
  AM_MEDIA_TYPE* mt = nullptr;
  bool found = false;
  // The loop stops on the first IYUV video entry or the first Next that is not S_OK. Each type
  // handed out is deleted, match or not.
  while (!found && types->Next(1, &mt, nullptr) == S_OK && mt) {
    found = mt->majortype == MEDIATYPE_Video && mt->subtype == MEDIASUBTYPE_IYUV;
    DeleteMediaType(mt);
    mt = nullptr;
  }
  return found;
}

}  // namespace dsb
