/*
 * Reads and builds the VIDEOINFOHEADER media types the converter pins use. RgbVideoInfo is the
 * gate the other helpers go through: it accepts only RGB24/RGB32 whose bit count and BI_RGB
 * compression agree with the subtype. MakeRgbType derives a new RGB type from an accepted one.
 */
#include "peers/color_converter/rgb_video.h"

#include <cstdlib>
#include <cstring>

#include "peers/dshow_base/i420_video.h"
#include "peers/dshow_base/media_type.h"

const VIDEOINFOHEADER* RgbVideoInfo(const AM_MEDIA_TYPE& mt) {
  if (mt.majortype != MEDIATYPE_Video || mt.formattype != FORMAT_VideoInfo || !mt.pbFormat ||
      mt.cbFormat < sizeof(VIDEOINFOHEADER))
    return nullptr;
  const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
  int bits = mt.subtype == MEDIASUBTYPE_RGB24 ? 24 : mt.subtype == MEDIASUBTYPE_RGB32 ? 32 : 0;
  const BITMAPINFOHEADER& bmi = vih->bmiHeader;
  if (!bits || bmi.biBitCount != bits || bmi.biCompression != BI_RGB) return nullptr;
  // A negative height marks a top-down picture, so only its magnitude is bounded; 16384 keeps
  // RgbImageBytes within 32 bits, at most 65536 x 16384 = 2^30 bytes.
  if (bmi.biWidth <= 0 || bmi.biHeight == 0 || bmi.biWidth > 16384 || std::abs(bmi.biHeight) > 16384)
    return nullptr;
  return vih;
}

int RgbBits(const AM_MEDIA_TYPE& mt) {
  const VIDEOINFOHEADER* vih = RgbVideoInfo(mt);
  return vih ? vih->bmiHeader.biBitCount : 0;
}

const VIDEOINFOHEADER* VideoInputInfo(const AM_MEDIA_TYPE& mt, int* bits) {
  const VIDEOINFOHEADER* vih = RgbVideoInfo(mt);
  if (!vih && (vih = dsb::I420VideoInfo(mt)) == nullptr) return nullptr;
  if (bits) *bits = vih->bmiHeader.biBitCount;
  return vih;
}

uint32_t RgbImageBytes(const VIDEOINFOHEADER& vih, int bits) {
  return RgbStride(vih.bmiHeader.biWidth, bits) *
         static_cast<uint32_t>(std::abs(vih.bmiHeader.biHeight));
}

HRESULT MakeRgbType(const AM_MEDIA_TYPE& in, int bits, REFERENCE_TIME frame_time, AM_MEDIA_TYPE* out) {
  const VIDEOINFOHEADER* in_vih = RgbVideoInfo(in);
  if (!in_vih || (bits != 24 && bits != 32)) return E_INVALIDARG;
  dsb::MediaType type;
  auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(type.AllocFormat(FORMAT_VideoInfo, sizeof(VIDEOINFOHEADER)));
  if (!vih) return E_OUTOFMEMORY;
  *vih = *in_vih;
  if (frame_time) vih->AvgTimePerFrame = frame_time;
  vih->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  vih->bmiHeader.biBitCount = static_cast<WORD>(bits);
  vih->bmiHeader.biCompression = BI_RGB;
  vih->bmiHeader.biClrUsed = vih->bmiHeader.biClrImportant = 0;
  // Recomputed for the new depth, since the copied value describes the input's depth.
  vih->bmiHeader.biSizeImage = RgbImageBytes(*vih, bits);
  // AvgTimePerFrame counts 100 ns units: 921600 bytes at 333333 give 921600 x 8 x 10^7 / 333333,
  // about 221 million bits a second, a product that needs 64 bits.
  if (vih->AvgTimePerFrame > 0)
    vih->dwBitRate = static_cast<DWORD>(static_cast<uint64_t>(vih->bmiHeader.biSizeImage) * 8 *
                                        10000000 / static_cast<uint64_t>(vih->AvgTimePerFrame));
  // Empty rectangles mean the whole picture in DirectShow's convention.
  std::memset(&vih->rcSource, 0, sizeof vih->rcSource);
  std::memset(&vih->rcTarget, 0, sizeof vih->rcTarget);
  type->majortype = MEDIATYPE_Video;
  type->subtype = bits == 32 ? MEDIASUBTYPE_RGB32 : MEDIASUBTYPE_RGB24;
  type->bFixedSizeSamples = TRUE;
  type->bTemporalCompression = FALSE;
  type->lSampleSize = vih->bmiHeader.biSizeImage;
  return dsb::CopyMediaType(*out, type.Get());
}

bool SamePicture(const VIDEOINFOHEADER& a, const VIDEOINFOHEADER& b) {
  // Heights are compared with their sign, so a top-down and a bottom-up picture of one size
  // differ.
  return a.bmiHeader.biWidth == b.bmiHeader.biWidth && a.bmiHeader.biHeight == b.bmiHeader.biHeight;
}
