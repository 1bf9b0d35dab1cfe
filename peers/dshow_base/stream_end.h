// Where a live source's stream ended, for the other live sources of its graph. A graph pauses
// its filters one after another, and the screen source's pause takes a while (it lets the
// encoder finish the frames it queued); a sound source paused after it would record on for
// that long, and a recording's sound would outlast its picture at every pause and stop. The
// sound source asks its graph's picture source where the picture ended and ends there too.
#pragma once
#include "peers/dshow_base/dshow.h"

namespace dsb {

// {A79DC9AC-3589-4C5B-903D-A0D064728621}
inline constexpr GUID IID_IStreamEnd = {
    0xa79dc9ac, 0x3589, 0x4c5b, {0x90, 0x3d, 0xa0, 0xd0, 0x64, 0x72, 0x86, 0x21}};

struct IStreamEnd : public IUnknown {
  // S_OK with the stream time where the stream ended in this run (the end of the last sample
  // it delivered); S_FALSE while it still runs or when it delivered nothing.
  virtual HRESULT STDMETHODCALLTYPE GetStreamEnd(REFERENCE_TIME* end) = 0;
};

// The first other filter of graph that tells where its stream ends, or null.
IStreamEnd* FindStreamEnd(IFilterGraph* graph, IBaseFilter* self);

}  // namespace dsb
