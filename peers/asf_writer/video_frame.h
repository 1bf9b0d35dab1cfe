// Turning the RGB frames of a DirectShow video pin (DIB rows: bottom-up for a positive height,
// padded to four bytes) into planar YUV 4:2:0 ("I420": Y plane, then U, then V, top row first).
// I420 reads the same in every player (YUV rows are always top-down), where an RGB image in ASF
// is drawn upside down by some and not by others. Pure code, no Windows types.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr uint32_t kFourCcI420 = 0x30323449;  // 'I','4','2','0'

// Bytes of one RGB row of a DIB (rows are padded to four bytes).
inline size_t DibStride(int32_t width, int bitsPerPixel) {
  return ((static_cast<size_t>(width) * static_cast<size_t>(bitsPerPixel) + 31) / 32) * 4;
}
// Bytes of an I420 frame of that size (odd sizes round the chroma planes up).
size_t I420Size(int32_t width, int32_t height);

// Converts one frame with BT.601 limited-range coefficients (what decoders assume for
// untagged YUV). bitsPerPixel 24 or 32 (the fourth byte is ignored); height < 0 means a
// top-down DIB. src holds at least DibStride * |height| bytes, dst I420Size bytes.
bool RgbToI420(const uint8_t* src, int32_t width, int32_t height, int bitsPerPixel, uint8_t* dst);
