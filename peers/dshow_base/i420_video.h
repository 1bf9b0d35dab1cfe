// Planar 4:2:0 video ("IYUV", the I420 layout: Y, then Cb, then Cr, top row first), which the
// screen source delivers to the encoders that ask for it: the frame they code, made in one pass
// from the capture, at half the bytes of RGB24.
#pragma once
#include "peers/dshow_base/dshow.h"

namespace dsb {

// The VIDEOINFOHEADER of an IYUV type of even width and height, or nullptr.
const VIDEOINFOHEADER* I420VideoInfo(const AM_MEDIA_TYPE& mt);
// A full IYUV type of that size and frame time (width and height even, > 0).
HRESULT MakeI420Type(int width, int height, REFERENCE_TIME frame_time, AM_MEDIA_TYPE* out);
// An input pin's list of preferred types when it prefers IYUV: at index 0 the partial type
// (video, IYUV, no format), then no more.
HRESULT I420InputType(int index, AM_MEDIA_TYPE* out);
// Whether a pin lists a type of IYUV among its preferred ones.
bool PrefersI420(IPin* pin);

}  // namespace dsb
