// Media types between the MPEG stand-ins: MPEG-2 video out of the encoder, LPCM out of the
// audio encoder, an MPEG-2 program stream out of the multiplexer.
#pragma once
#include "peers/dshow_base/dshow.h"

// MEDIASUBTYPE_MPEG2_VIDEO, FORMAT_MPEG2Video, MEDIASUBTYPE_MPEG2_PROGRAM and
// MEDIASUBTYPE_DVD_LPCM_AUDIO, by their documented values.
inline const GUID kSubtypeMpeg2Video = {
    0xe06d8026, 0xdb46, 0x11cf, {0xb4, 0xd1, 0x00, 0x80, 0x5f, 0x6c, 0xbb, 0xea}};
inline const GUID kFormatMpeg2Video = {
    0xe06d80e3, 0xdb46, 0x11cf, {0xb4, 0xd1, 0x00, 0x80, 0x5f, 0x6c, 0xbb, 0xea}};
inline const GUID kSubtypeMpeg2Program = {
    0xe06d8022, 0xdb46, 0x11cf, {0xb4, 0xd1, 0x00, 0x80, 0x5f, 0x6c, 0xbb, 0xea}};
inline const GUID kSubtypeDvdLpcm = {
    0xe06d8032, 0xdb46, 0x11cf, {0xb4, 0xd1, 0x00, 0x80, 0x5f, 0x6c, 0xbb, 0xea}};

// 16-bit PCM of a rate and channel count that LPCM carries (32, 44.1, 48 or 96 kHz, 1..8
// channels), from a WAVEFORMATEX format block; nullptr otherwise.
const WAVEFORMATEX* LpcmCompatibleFormat(const AM_MEDIA_TYPE& mt);
