// Converting pictures between 24- and 32-bit RGB DIB rows (pure core): the screen source
// turns its 32-bit grabs into the format it delivers, and the Color Space Converter and the
// MPEG-4 codec stand-in take either depth. Rows are padded to four bytes.
#pragma once
#include <cstdint>

// Bytes of one row of width pixels at bits (24 or 32) per pixel.
uint32_t RgbStride(int width, int bits);

// Converts (or copies, for the same depth) one picture; 32-bit pixels are written with alpha
// 0xFF (readers take 32-bit RGB as BGRA), 24-bit rows' padding with zeros. in_bytes and
// out_bytes bound the buffers: false when the picture does not fit them. flip writes the rows
// in reverse order (a top-down picture into a bottom-up one, or back).
bool ConvertRgb(const uint8_t* in, uint32_t in_bytes, int in_bits, uint8_t* out,
                uint32_t out_bytes, int out_bits, int width, int height, bool flip = false);
