// Uncompressed video types shared by the Color Space Converter and the MPEG-4 codec stand-in
// (their pixel conversion is rgb_convert.h): RGB, and planar YUV passed through as it is.
#pragma once
#include <cstdint>

#include "peers/codec/rgb_convert.h"
#include "peers/dshow_base/dshow.h"

// The VIDEOINFOHEADER of an uncompressed RGB24 or RGB32 type, or nullptr.
const VIDEOINFOHEADER* RgbVideoInfo(const AM_MEDIA_TYPE& mt);
// 24 or 32 for an RGB type RgbVideoInfo accepts, otherwise 0.
int RgbBits(const AM_MEDIA_TYPE& mt);
// The VIDEOINFOHEADER of an RGB type as above or of planar YUV (IYUV, even sizes), or nullptr;
// bits (when not null) gets 24, 32 or 12.
const VIDEOINFOHEADER* VideoInputInfo(const AM_MEDIA_TYPE& mt, int* bits = nullptr);

uint32_t RgbImageBytes(const VIDEOINFOHEADER& vih, int bits);

// A copy of the RGB type in with bits per pixel changed (the size, orientation and frame
// time kept). frame_time replaces AvgTimePerFrame when it is not 0.
HRESULT MakeRgbType(const AM_MEDIA_TYPE& in, int bits, REFERENCE_TIME frame_time, AM_MEDIA_TYPE* out);

// Same picture size and orientation.
bool SamePicture(const VIDEOINFOHEADER& a, const VIDEOINFOHEADER& b);
