// Uncompressed RGB video types and pixel conversion shared by the Color Space Converter and
// the MPEG-4 codec stand-in.
#pragma once
#include <cstdint>

#include "peers/dshow_base/dshow.h"

// The VIDEOINFOHEADER of an uncompressed RGB24 or RGB32 type, or nullptr.
const VIDEOINFOHEADER* RgbVideoInfo(const AM_MEDIA_TYPE& mt);
// 24 or 32 for an RGB type RgbVideoInfo accepts, otherwise 0.
int RgbBits(const AM_MEDIA_TYPE& mt);

uint32_t RgbStride(int width, int bits);
uint32_t RgbImageBytes(const VIDEOINFOHEADER& vih, int bits);

// A copy of the RGB type in with bits per pixel changed (the size, orientation and frame
// time kept). frame_time replaces AvgTimePerFrame when it is not 0.
HRESULT MakeRgbType(const AM_MEDIA_TYPE& in, int bits, REFERENCE_TIME frame_time, AM_MEDIA_TYPE* out);

// Same picture size and orientation.
bool SamePicture(const VIDEOINFOHEADER& a, const VIDEOINFOHEADER& b);

// Converts one picture between 24- and 32-bit RGB rows (or copies when the depth is the
// same). 32-bit pixels are written with alpha 0xFF. in_bytes and out_bytes bound the buffers;
// false when a picture does not fit them.
bool ConvertRgb(const uint8_t* in, uint32_t in_bytes, int in_bits, uint8_t* out,
                uint32_t out_bytes, int out_bits, int width, int height);
