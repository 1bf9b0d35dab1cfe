// The recorder's MPEG graph for the tests, built in its order: screen source, video encoder,
// multiplexer (output type 1), sink (file name, write mode), time marker, Layer II encoder and
// a test tone for the audio; then connected pin by pin with ConnectDirect and the encoder's
// bit rates set as the recorder sets them.
#pragma once
#include <string>

#include "peers/dshow_base/com_ptr.h"
#include "peers/dshow_base/dshow.h"
#include "platform/module_config.h"

// Sets a parameter as a 32-bit integer and commits it.
HRESULT SetInteger(IBaseFilter* filter, const GUID& param, long value);
// Reads a parameter and writes value into the variant keeping its type, then commits.
HRESULT SetKeepingType(IBaseFilter* filter, const GUID& param, long value);
// The encoder's three bit-rate parameters for a rate of r bit/s: the first lowered to r / 2
// when above r, the second raised to r * 1.5 (an 8-byte real) when below r, the third r.
HRESULT SetVideoBitrates(IBaseFilter* encoder, long r);
// A parameter's value as a number, or -1.
double ParamValue(IBaseFilter* filter, const GUID& param, VARTYPE* type = nullptr);

struct MpegGraph {
  dsb::ComPtr<IGraphBuilder> graph;
  dsb::ComPtr<IMediaControl> control;
  dsb::ComPtr<IBaseFilter> screen, encoder, mux, sink, marker, layer2, tone;

  // video: with the screen source and the video encoder; sink_mode: the write mode set on
  // the sink (-1 leaves it); mpeg1: an "MPEG-1" recording (the encoder's stream type 1);
  // audio_bitrate: the Layer II encoder's rate (0 leaves it). *step names what failed.
  HRESULT Build(const std::wstring& file, long video_bitrate, bool video, int sink_mode,
                const char** step, bool mpeg1 = false, long audio_bitrate = 0);
  HRESULT Run();
  HRESULT Stop();
};
